// What the map panel's minimap reads from the game and the online session.
import type { MinimapMarkerInput } from "../../hud/minimapMarkers";
import type { GameHandle } from "../../play/gameHandle";

interface SessionRoster {
  roster: ReadonlyMap<number, { x: number; y: number; teamId: number; lastUpdateTime: number }>;
  ownTeam: { teamId: number } | null;
}

/** The map panel's minimap markers: offline bodies from the game, remote players from the roster online. */
export function minimapMarkerInputOf(game: GameHandle | null, session: SessionRoster | null, spectating: boolean, now: number): Omit<MinimapMarkerInput, "pixelsPerTile"> | null {
  const hud = game?.getHudData();
  if (!game || !hud) return null;
  const bodies = Array.from({ length: game.getDummyCount() }, (_, i) => game.getDummyFullState(i)).filter((d) => d !== null && !d.isNetPlayer);
  const visibleNet = new Set(
    Array.from({ length: game.getDummyCount() }, (_, i) => game.getDummyFullState(i))
      .filter((d) => d?.isNetPlayer && d.losVisible)
      .map((d) => d!.netPlayerId),
  );
  return {
    now,
    spectating,
    antiStealthDistance: -1,
    bodies: bodies.map((d) => ({
      x: d!.body.x,
      y: d!.body.y,
      alive: d!.alive,
      friend: d!.team === "player",
      losVisible: d!.losVisible,
      stealthed: false,
      distance: Math.hypot(d!.body.x - hud.x, d!.body.y - hud.y),
      name: d!.name,
    })),
    remotes: session
      ? [...session.roster].filter(([, p]) => p.x !== 0 || p.y !== 0).map(([id, p]) => ({ x: p.x, y: p.y, teamId: p.teamId, lastUpdateTime: p.lastUpdateTime, visible: visibleNet.has(id) }))
      : [],
    ownTeamId: session?.ownTeam?.teamId ?? null,
    flags: [],
    player: spectating || hud.hp <= 0 ? null : { x: hud.x, y: hud.y },
  };
}
