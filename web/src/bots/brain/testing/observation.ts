// Small observations for brain tests: a map drawn as text ('#' wall, '.' open), the bot, its foes.
import type { ObservedPlayer, ObservedWeapon, Observation } from "../../brainSeam";

export function mapOf(rows: string[]): Observation["nav"] {
  const width = rows[0].length;
  const grid = new Uint8Array(width * rows.length);
  rows.forEach((row, y) => [...row].forEach((c, x) => (grid[y * width + x] = c === "#" ? 30 : 0)));
  return { grid, width, height: rows.length, shotGrid: grid, vision: new Uint8Array(grid.length) };
}

export const tileAt = (tx: number, ty: number) => ({ x: tx * 16 + 8, y: ty * 16 + 8 });

export function player(id: number, x: number, y: number, fields: Partial<ObservedPlayer> = {}): ObservedPlayer {
  return { id, alias: `p${id}`, team: 2, vehicleTypeId: 1, x, y, vx: 0, vy: 0, direction: 0, health: 100, maxHealth: 100, seenAtMs: 0, ...fields };
}

export function rifle(fields: Partial<ObservedWeapon> = {}): ObservedWeapon {
  return { itemId: 11, name: "Rifle", effectiveRange: 400, maxAoeRadius: 0, ammo: -1, ...fields } as ObservedWeapon;
}

export function observation(fields: Partial<Omit<Observation, "self">> & { self?: Partial<Observation["self"]> } = {}): Observation {
  const { self, ...rest } = fields;
  return {
    nowMs: 1000,
    self: { playerId: 1, x: 0, y: 0, vx: 0, vy: 0, direction: 0, health: 100, maxHealth: 100, energy: 100, maxEnergy: 100, alive: true, bounty: 0, weight: 0, vehicleTypeId: 1, radius: 8, topSpeed: 2400, ...self },
    enemies: [],
    allies: [],
    vehicles: [],
    flags: [],
    lioFlags: [],
    portals: [],
    warps: [],
    switches: [],
    doors: [],
    nav: null,
    warpGraph: null,
    arsenal: [],
    weapon: rifle(),
    healItem: null,
    inventory: new Map(),
    crowns: new Set(),
    lastHit: null,
    incomingFire: [],
    teamId: 1,
    carriedFlagId: 0,
    riding: false,
    noFire: false,
    transport: null,
    driveProfile: null,
    predict: () => [],
    ...rest,
  };
}
