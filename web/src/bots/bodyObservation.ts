// What the brain sees at a decision, built from the body's world model, its zone copy and its
// own state: players seen in the last 3 s split into enemies and allies, computer vehicles,
// flags, the navigation tiles, and the bot's arsenal with its ammunition.
import type { BotZone } from "../game/botBuilds";
import type { WeaponSpec } from "../game/weaponSpecs";
import type { BotZoneCopy } from "./botZoneCopy";
import type { BodyState } from "./bodyState";
import type { PhysicsBody } from "../game/physics";
import type { DriveProfile, IncomingProjectile, Intent, Observation, ObservedPlayer, ObservedSelf, ObservedWeapon, PredictedState } from "./brainSeam";
import { recentPlayers, type WorldModel, type WorldPlayer } from "./worldModel";
import { observedLioFlags } from "./flagAndSwitchUse";
import { observedDoors, observedPortals, observedSwitches, observedHides, observedWarps, type PortalCache } from "./zoneObjectView";

export const SEEN_MS = 3000;

/** The bot itself as the brain sees it. */
export function observedSelf(s: BodyState, body: PhysicsBody | null, copy: BotZoneCopy | null): ObservedSelf {
  return {
    playerId: s.playerId,
    x: s.x,
    y: s.y,
    vx: body?.vx ?? 0,
    vy: body?.vy ?? 0,
    direction: body?.direction ?? 0,
    health: s.hp,
    maxHealth: s.maxHealth,
    energy: s.energy,
    maxEnergy: s.maxEnergy,
    alive: s.alive,
    bounty: s.bounty,
    weight: 0,
    vehicleTypeId: s.vehicleTypeId,
    radius: copy?.map.radius ?? 8,
    topSpeed: copy?.params.rollTopSpeed ?? 2400,
  };
}

export interface ObservationInput {
  nowMs: number;
  self: ObservedSelf;
  team: number;
  world: WorldModel;
  zone: BotZone | null;
  copy: BotZoneCopy | null;
  arsenal: readonly WeaponSpec[];
  primary: WeaponSpec | null;
  ammoOf: (w: WeaponSpec) => number;
  inventory: ReadonlyMap<number, number>;
  riding: boolean;
  incomingFire: IncomingProjectile[];
  /** The class id of the bot's vehicle (class logic of portals and switches). */
  classId: number;
  portalCache: PortalCache;
  liftRoutes?: ReadonlyMap<number, number>;
  carriedFlagId: number;
  noFire: boolean;
  driveProfile: DriveProfile | null;
  predict: (intent: Intent, ticks: number) => PredictedState[];
}

/** Enemies are players of another team, both teams known, whose vehicle does not fly out of reach (negative upper height). */
function isEnemy(i: ObservationInput, p: WorldPlayer): boolean {
  if (i.team < 0 || p.team < 0 || p.team === i.team) return false;
  const vehicle = i.zone?.vehicles.get(p.vehicleTypeId) as Record<string, unknown> | undefined;
  return !(Number(vehicle?.highZ) < 0);
}

export function buildObservation(i: ObservationInput): Observation {
  const seen = recentPlayers(i.world, i.self.playerId, i.nowMs, SEEN_MS);
  const observedPlayer = (p: WorldPlayer): ObservedPlayer => ({
    id: p.id,
    alias: p.alias,
    team: p.team,
    vehicleTypeId: p.vehicleTypeId,
    x: p.x,
    y: p.y,
    vx: p.vx,
    vy: p.vy,
    direction: p.direction,
    health: p.health,
    maxHealth: Number(i.zone?.vehicles.get(p.vehicleTypeId)?.hitpoints ?? 0) || 0,
    seenAtMs: p.seenAtMs,
  });
  const observedWeapon = (w: WeaponSpec): ObservedWeapon => ({ ...w, ammo: i.ammoOf(w) });
  const copy = i.copy;
  const objects = copy?.shared.objects ?? [];
  const portalContext = { team: i.team, classId: i.classId, knownPlayers: i.world.players.size - (i.world.players.has(i.self.playerId) ? 1 : 0), liftRoutes: i.liftRoutes };
  return {
    nowMs: i.nowMs,
    self: i.self,
    enemies: seen.filter((p) => isEnemy(i, p)).map(observedPlayer),
    allies: i.team >= 0 ? seen.filter((p) => p.team === i.team).map(observedPlayer) : [],
    vehicles: [...i.world.vehicles.values()].filter((v) => v.kind === "Computer").map((v) => ({ ...v })),
    flags: [...i.world.flags.values()].map((f) => ({ id: f.flag_id, x: f.pos_x, y: f.pos_y, team: f.team_id, carrierId: f.carrier_id })),
    lioFlags: observedLioFlags(objects, i.world.flags),
    portals: observedPortals(objects, portalContext, i.portalCache),
    warps: observedWarps(objects),
    switches: copy ? observedSwitches(copy, i.team, i.classId) : [],
    doors: copy ? observedDoors(copy) : [],
    nav: copy ? { grid: copy.nav, width: copy.level.width, height: copy.level.height, shotGrid: copy.level.physics, vision: copy.level.vision ?? new Uint8Array(copy.nav.length) } : null,
    warpGraph: null,
    arsenal: i.arsenal.map(observedWeapon),
    weapon: i.primary ? observedWeapon(i.primary) : null,
    healItem: null,
    inventory: new Map(i.inventory),
    crowns: new Set(i.world.crowns),
    lastHit: null,
    incomingFire: i.incomingFire,
    teamId: i.team,
    carriedFlagId: i.carriedFlagId,
    riding: i.riding,
    noFire: i.noFire,
    transport: null,
    driveProfile: i.driveProfile,
    predict: i.predict,
    ...(copy ? { hides: observedHides(objects) } : {}),
  };
}
