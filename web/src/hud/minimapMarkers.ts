// The live markers of the map panel's minimap: bodies in their radar colours, remote players of
// the network roster fading with the age of their last update, blinking flags and the player.
import { radarMarkers, type RadarHighlight } from "../render/world/radarDraw";
import { flagBlinksWhite, markerSize, remoteMarkerOpacity } from "./minimapRules";

export interface MinimapBody {
  x: number;
  y: number;
  alive: boolean;
  /** On the viewer's side. */
  friend: boolean;
  losVisible: boolean;
  stealthed: boolean;
  /** Distance to the player in pixels. */
  distance: number;
  name?: string;
  vehicle?: Readonly<Record<string, unknown>> | null;
}

export interface MinimapRemote {
  x: number;
  y: number;
  teamId: number;
  lastUpdateTime: number;
  /** In the player's line of sight. */
  visible: boolean;
}

export interface MinimapFlag {
  x: number;
  y: number;
  own: boolean;
}

export interface MinimapMarkerInput {
  pixelsPerTile: number;
  now: number;
  spectating: boolean;
  /** The player's anti-stealth distance: −1 none, 0 sees no stealthed enemy. */
  antiStealthDistance: number;
  bodies: readonly MinimapBody[];
  remotes: readonly MinimapRemote[];
  ownTeamId: number | null;
  flags: readonly MinimapFlag[];
  player: { x: number; y: number } | null;
  highlights?: ReadonlyMap<string, RadarHighlight>;
  zoneColour?: number;
  /** Team colours that spectators see, by server team id. */
  teamColour?(teamId: number): string | null;
}

export interface MinimapMarker {
  x: number;
  y: number;
  colour: string;
  shape: string;
  size: number;
  opacity: number;
  outline?: string;
}

const OWN_TEAM = "#00e0e0";
const OTHER_TEAM = "#ff6b6b";

function bodyShows(b: MinimapBody, input: MinimapMarkerInput): boolean {
  if (!b.alive || b.friend) return b.alive;
  if (!b.losVisible && !input.spectating) return false;
  if (!b.stealthed || input.antiStealthDistance === -1) return true;
  return input.antiStealthDistance > 0 && b.distance <= input.antiStealthDistance;
}

export function minimapMarkers(input: MinimapMarkerInput): MinimapMarker[] {
  const size = markerSize(input.pixelsPerTile);
  const out: MinimapMarker[] = radarMarkers(input.bodies.filter((b) => bodyShows(b, input)), {
    size,
    zoneColour: input.zoneColour,
    highlights: input.highlights,
  }).map((m) => ({ ...m, opacity: 1 }));

  for (const r of input.remotes) {
    const opacity = remoteMarkerOpacity(input.now - r.lastUpdateTime);
    if (opacity <= 0) continue;
    const ownTeam = input.ownTeamId !== null && r.teamId === input.ownTeamId;
    if (!ownTeam && !r.visible && !input.spectating) continue;
    const colour = (input.spectating ? input.teamColour?.(r.teamId) : null) ?? (ownTeam ? OWN_TEAM : OTHER_TEAM);
    out.push({ x: r.x, y: r.y, colour, shape: "dot", size, opacity });
  }

  const white = flagBlinksWhite(input.now);
  for (const f of input.flags)
    out.push({ x: f.x, y: f.y, colour: white ? "#ffffff" : f.own ? "#22c55e" : "#ef4444", shape: "dot", size: 1.2 * size, opacity: 1 });

  if (input.player) out.push({ ...input.player, colour: "#4ade80", shape: "dot", size: 1.1 * size, opacity: 1, outline: "#ffffff" });
  return out;
}
