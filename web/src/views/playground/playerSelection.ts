// The players the playground's commands and strip act on: the bodies of the game, the selected
// player (picked online by net id, else the strip's selection) and spectating one of them.
import { netController } from "../../net/netController";
import type { GameHandle } from "../../play/gameHandle";
import { usePlaygroundStore } from "../../stores/useGameStores";
import type { PlaygroundOnline } from "./onlineSession";
import type { SelectedPlayer } from "./spectatorCommands";

export function gameBodies(game: GameHandle | null | undefined) {
  return Array.from({ length: game?.getDummyCount() ?? 0 }, (_, i) => game?.getDummyFullState(i) ?? null);
}

/** The selected player: the one picked online (net id), else the strip's selection. */
export function selectedPlayerOf(game: GameHandle | null, online: PlaygroundOnline): SelectedPlayer | null {
  const bodies = gameBodies(game);
  const id = online.selectedPlayer;
  if (id !== null) {
    const index = bodies.findIndex((d) => d?.isNetPlayer && d.netPlayerId === id);
    return { name: online.session.roster.get(id)?.alias ?? `#${id}`, netId: id, index: index >= 0 ? index : null };
  }
  const index = usePlaygroundStore.getState().selectedPlayerIndex;
  const d = index !== null ? bodies[index] : null;
  return d && index !== null ? { name: d.name, netId: d.isNetPlayer ? d.netPlayerId : null, index } : null;
}

/** The strip's "Spectate" on a body: a remote player online goes through the spectate request. */
export function spectateBodyOf(game: GameHandle | null, online: PlaygroundOnline, index: number): void {
  const d = game?.getDummyFullState(index);
  if (!d) return;
  if (d.isNetPlayer && netController.state === "in_zone") online.requestSpectate(d.netPlayerId);
  else game?.followDummy(index);
}

/** The full map's actors: the player and the living bodies (enemies out of sight only while spectating). */
export function mapActorsOf(game: GameHandle | null | undefined, spectating: boolean) {
  const out: { x: number; y: number; teamId: number; alive: boolean; colour: string }[] = [];
  const hud = game?.getHudData();
  if (hud && !spectating && hud.hp > 0) out.push({ x: hud.x, y: hud.y, teamId: 0, alive: true, colour: "#4ade80" });
  for (const d of gameBodies(game)) {
    if (!d?.alive || (!d.losVisible && d.team !== "player" && !spectating)) continue;
    const teamId = d._netTeamId >= 0 ? d._netTeamId : d.team === "player" ? 0 : 1;
    out.push({ x: d.body.x, y: d.body.y, teamId, alive: true, colour: d.team === "player" ? "#00e0e0" : "#ff6b6b" });
  }
  return out;
}
