// A small world for the replay tests: a body, combat state, two dummies and a projectile list.
import type { RecordedWorld } from "./replayRecorder";
import type { PlaybackRefs } from "./replayPlayer";
import type { ReplayHeader } from "./replayRecord";

export const testHeader = (over: Partial<ReplayHeader> = {}): Omit<ReplayHeader, "totalTicks"> => ({
  version: 1, zoneName: "arena", mapName: "playground", startTime: 0, tickRate: 60, tickDurationMs: 16.666,
  dummyCount: 2, dummyNames: ["A", "B"], dummyTeams: ["enemy", "player"], dummyVehicleIds: [0, 0], playerAlias: "Me",
  vehicleId: 0, keyframeInterval: 60, isSpectator: false, ...over,
});

export function testWorld(): RecordedWorld {
  const dummy = (x: number) => ({ body: { x, y: 10, vx: 0, vy: 0, direction: 0 }, hp: 100, energy: 0, alive: true });
  return {
    body: { x: 0, y: 0, vx: 0, vy: 0, direction: 0, aimAngle: -Math.PI / 2, animFrame: 0 },
    combat: { hp: 100, energy: 50, alive: true },
    dummies: [dummy(100), dummy(200)],
    projectiles: { projectiles: [], explosions: [] },
    camera: { x: 0, y: 0, zoom: 1 },
  };
}

export function testRefs(): PlaybackRefs & { lines: [string, string][] } {
  const body = { x: 0, y: 0, prevX: 0, prevY: 0, ix: 0, iy: 0, vx: 0, vy: 0, ivx: 0, ivy: 0, direction: 0, irot: 0, aimAngle: 0, displayAimAngle: 0 };
  const dummy = () => ({ body: { x: 0, y: 0, prevX: 0, prevY: 0, vx: 0, vy: 0, direction: 0 }, hp: 0, energy: 0, alive: true });
  const lines: [string, string][] = [];
  return {
    vehicle: { body, drawX: 0, drawY: 0 },
    combat: { hp: 0, energy: 0, alive: true },
    dummies: [dummy(), dummy()],
    projectiles: { projectiles: [], explosions: [], trails: [] },
    damageNumbers: [],
    killFeed: [],
    addChatMessage: (text, channel) => lines.push([text, channel]),
    newProjectile: () => ({ x: 0, y: 0, z: 0, itemId: 0, rotation: 0, alive: false, spawnZ: 0, owner: "player" }),
    newExplosion: () => ({ x: 0, y: 0, itemId: 0, frame: 0 }),
    now: () => 1234,
    lines,
  };
}
