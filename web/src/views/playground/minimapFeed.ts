// What the map panel's minimap reads from the game and the online session.
import type { MinimapMarkerInput } from "../../hud/minimapMarkers";
import { antiStealthDistanceOf, markHighlights } from "../../hud/minimapRules";
import type { GameHandle } from "../../play/gameHandle";
import { useInventoryStore } from "../../stores/useGameStores";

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
  const inventory = useInventoryStore.getState();
  const utilities = inventory.activeUtilities.map((id) => inventory.allItems.find((i) => i.id === id) ?? {});
  // Offline the player's map objects play for team 0; online for the server's team id.
  const ownTeamId = session ? (session.ownTeam?.teamId ?? null) : 0;
  return {
    now,
    spectating,
    antiStealthDistance: antiStealthDistanceOf(utilities),
    highlights: markHighlights(inventory.markedPlayers, inventory.markStyles),
    bodies: bodies.map((d) => ({
      x: d!.body.x,
      y: d!.body.y,
      alive: d!.alive,
      friend: d!.team === "player",
      losVisible: d!.losVisible,
      stealthed: d!.stealthDist > 0 && d!.stealthBreakTimer === 0,
      distance: Math.hypot(d!.body.x - hud.x, d!.body.y - hud.y),
      name: d!.name,
    })),
    remotes: session
      ? [...session.roster].filter(([, p]) => p.x !== 0 || p.y !== 0).map(([id, p]) => ({ x: p.x, y: p.y, teamId: p.teamId, lastUpdateTime: p.lastUpdateTime, visible: visibleNet.has(id) }))
      : [],
    ownTeamId: session?.ownTeam?.teamId ?? null,
    flags: game.getMapFlags().map((f) => ({ x: f.x, y: f.y, own: ownTeamId !== null && f.team === ownTeamId })),
    player: spectating || hud.hp <= 0 ? null : { x: hud.x, y: hud.y },
  };
}
