// What the ESC menu's pages reach in the running game beyond its own stores.
import type { Waypoint } from "../../stores/playgroundStore";
import type { ScoreboardBody } from "./scoreboard";

export interface MenuGameLinks {
  volume(): number;
  setVolume(volume: number): void;
  aimMode(): string;
  toggleAimMode(): void;
  gameSpeed(): number;
  setGameSpeed(speed: number): void;
  sendAllowSpectator(allow: boolean): Promise<void>;
  /** Sends a chat line as typed (a server chart's "?command"). */
  sendChat(line: string): void;
  /** Runs a line through the chat input's own command handling (the squad page's commands). */
  runCommand(line: string): void;
  /** The player and every body, for the live scoreboard. */
  scoreboard(): ScoreboardBody[];
  /** The class's weapon names (the dummy AI's weapon lists), by item id. */
  weapons(): { id: number; name: string }[];
  /** Patrol waypoints spread over the level's walkable tiles. */
  generateWaypoints(count: number): Waypoint[];
}
