// Local weapon use: the gates that may refuse a use of the selected item and the per-use steps
// (terrain energy cost, cash, ammunition, jams). Pure over the injected clock, random source and sinks.
import type { RandomSource } from "./random";
import type { WeaponState } from "./weapons";

type Fields = Record<string, unknown>;
const num = (v: unknown, fallback = 0) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export const REFUSAL_SOUND_GAP_MS = 500;
export type UiSound = "noAmmo" | "cantFire" | "pickup" | "warpIn";

export interface WeaponSinks {
  sound(name: UiSound): void;
  message(text: string): void;
  log(line: string): void;
}

/** A living turret known to the canvas, for the vehicle caps. */
export interface TurretInfo {
  vehicleId: number;
  side: string;
  builtByPlayer: boolean;
  x: number;
  y: number;
}

/** What one use may read and change of the player. */
export interface ShooterState {
  side: string;
  x: number;
  y: number;
  energy: number;
  maxEnergy: number;
  cash: number;
  aliveSinceMs: number;
  carryingFlag: boolean;
  carryingBall: boolean;
  /** The floor's terrain index under the player. */
  terrain: number;
  inventory: Map<number, number>;
}

export interface UseContext {
  now: number;
  random: RandomSource;
  sinks: WeaponSinks;
  /** The zone's weapon setting that turns ammunition checks off. */
  noAmmo: boolean;
  /** Terrain indices (0..15) where weapons may not be used. */
  terrainSafety: readonly boolean[];
  /** Offline only: whether the item's skill logic passes for the vehicle class and skills. */
  skillPasses?: boolean;
  /** The vehicle a vehicle-maker item builds, when it is a computer vehicle. */
  builtVehicle?: Fields | null;
  turrets?: readonly TurretInfo[];
}

export interface LocalWeapon {
  lastRefusalSoundMs: number;
  ammoCommitted: boolean;
  outOfAmmoUntilRelease: boolean;
}

export const createLocalWeapon = (): LocalWeapon => ({ lastRefusalSoundMs: -Infinity, ammoCommitted: false, outOfAmmoUntilRelease: false });

function refuse(lw: LocalWeapon, ctx: UseContext, sound: UiSound, reason: string): false {
  ctx.sinks.log(`[Fire] BLOCKED ${reason}`);
  if (ctx.now - lw.lastRefusalSoundMs >= REFUSAL_SOUND_GAP_MS) {
    lw.lastRefusalSoundMs = ctx.now;
    ctx.sinks.sound(sound);
  }
  return false;
}

const CAP_MESSAGES = {
  maxTypeByPlayerRegardlessOfTeam: "You have the maximum allowed computer vehicles of this type",
  frequencyMaxActive: "Your team already has the maximum allowed computer vehicles",
  frequencyMaxType: "Your team already has the maximum allowed computer vehicles of this type",
  frequencyDensityMaxActive: "Your team already has the maximum allowed computer vehicles in the area",
  frequencyDensityMaxType: "Your team already has the maximum allowed computer vehicles of this type in the area",
} as const;

/** The first vehicle cap reached by building one more `vehicle`, as its message; null when none is. */
export function vehicleCapRefusal(vehicle: Fields, turrets: readonly TurretInfo[], player: { side: string; x: number; y: number }): string | null {
  const id = num(vehicle.id, -1);
  const side = turrets.filter((t) => t.side === player.side);
  const r = num(vehicle.densityRadius);
  const near = side.filter((t) => Math.hypot(t.x - player.x, t.y - player.y) <= r);
  const counts: Record<keyof typeof CAP_MESSAGES, number> = {
    maxTypeByPlayerRegardlessOfTeam: turrets.filter((t) => t.builtByPlayer && t.vehicleId === id).length,
    frequencyMaxActive: side.length,
    frequencyMaxType: side.filter((t) => t.vehicleId === id).length,
    frequencyDensityMaxActive: near.length,
    frequencyDensityMaxType: near.filter((t) => t.vehicleId === id).length,
  };
  for (const key of Object.keys(CAP_MESSAGES) as (keyof typeof CAP_MESSAGES)[]) {
    const cap = num(vehicle[key], -1);
    if (cap >= 0 && counts[key] >= cap) return CAP_MESSAGES[key];
  }
  return null;
}

const count = (p: ShooterState, id: number) => p.inventory.get(id) ?? 0;
function take(p: ShooterState, id: number, n: number): void {
  const left = count(p, id) - n;
  if (left > 0) p.inventory.set(id, left);
  else p.inventory.delete(id);
}

/** Gates at the start of a use (phase "idle"); true when the use may start. */
export function startGates(lw: LocalWeapon, ws: WeaponState, item: Fields, p: ShooterState, ctx: UseContext): boolean {
  if (ctx.skillPasses === false) return refuse(lw, ctx, "noAmmo", "skill logic");
  if (ctx.now - p.aliveSinceMs < num(item.entryFireDelay) * 10) return refuse(lw, ctx, "cantFire", "entry delay");
  if (p.carryingFlag && !item.useWhileCarryingFlag) return refuse(lw, ctx, "cantFire", "carrying a flag");
  if (p.carryingBall && !item.useWhileCarryingBall) return refuse(lw, ctx, "cantFire", "carrying the ball");
  if (ctx.builtVehicle) {
    const msg = vehicleCapRefusal(ctx.builtVehicle, ctx.turrets ?? [], p);
    if (msg) {
      ctx.sinks.message(msg);
      return refuse(lw, ctx, "cantFire", msg);
    }
  }
  const ammoId = num(item.ammoID);
  if (!ctx.noAmmo && ammoId > 0 && count(p, ammoId) < 1) {
    if (lw.outOfAmmoUntilRelease) return false;
    lw.outOfAmmoUntilRelease = true;
    return refuse(lw, ctx, "noAmmo", "no ammunition");
  }
  lw.ammoCommitted = !ctx.noAmmo && ammoId > 0;
  ws.timer = 0;
  ws.prefireTimer = 0;
  return true;
}

/** Fire released: the out-of-ammunition refusal may sound again. */
export function fireReleased(lw: LocalWeapon): void {
  lw.outOfAmmoUntilRelease = false;
}

/** Energy a terrain cost entry needs: null refuses outright. */
export function terrainEnergyCost(entry: number, p: Pick<ShooterState, "energy" | "maxEnergy">): number | null {
  if (entry === -1) return null;
  if (entry === -2) return p.maxEnergy;
  if (entry === -3) return p.energy;
  return entry / 1000;
}

export type UseOutcome = "left" | "refused" | "jammed";

/** One use the weapon state machine yields: costs, ammunition and the jam draw. "left" means the shot leaves. */
export function useOnce(lw: LocalWeapon, ws: WeaponState, item: Fields, p: ShooterState, ctx: UseContext): UseOutcome {
  const reqId = num(item.requiredItemID);
  if (!ctx.noAmmo && reqId > 0 && count(p, reqId) < (num(item.requiredItemAmount) || 1)) {
    if (ws.capacity > 0) ws.ammo = Math.min(ws.capacity, ws.ammo + 1);
    ws.phase = "firing";
    refuse(lw, ctx, "noAmmo", "required item");
    return "refused";
  }
  const terrain = ((p.terrain % 16) + 16) % 16;
  if (ctx.terrainSafety[terrain]) {
    ws.reloadEndMs = 0;
    refuse(lw, ctx, "cantFire", "safe terrain");
    return "refused";
  }
  const costs = Array.isArray(item.energyCostTerrain) ? item.energyCostTerrain : [];
  const entry = num(costs[terrain]);
  if (entry !== 0) {
    const cost = terrainEnergyCost(entry, p);
    if (cost === null) {
      ws.reloadEndMs = 0;
      refuse(lw, ctx, "cantFire", "terrain forbids this item");
      return "refused";
    }
    if (p.energy < cost) {
      ws.reloadEndMs = 0;
      refuse(lw, ctx, "noAmmo", "energy");
      return "refused";
    }
    p.energy = Math.max(0, p.energy - cost);
  }
  const cash = num(item.cashCost);
  if (cash > 0) {
    if (p.cash < cash) {
      ctx.sinks.log("[Fire] BLOCKED cash");
      return "refused";
    }
    p.cash -= cash;
  }
  const ammoId = num(item.ammoID);
  if (!ctx.noAmmo && ammoId > 0) {
    const per = num(item.ammoUsedPerShot) || 1;
    if (count(p, ammoId) < per && !lw.ammoCommitted) {
      ws.phase = "idle";
      refuse(lw, ctx, "noAmmo", "ammunition per shot");
      return "refused";
    }
    take(p, ammoId, per);
    lw.ammoCommitted = false;
    if (count(p, ammoId) <= 0) ws.phase = "idle";
  }
  const reliability = num(item.reliability);
  if (reliability > 0 && ctx.random() < reliability / 1000) {
    ws.reloadEndMs = Math.max(ws.reloadEndMs, ctx.now + num(item.reliabilityFireDelay) * 10);
    refuse(lw, ctx, "cantFire", "jam");
    return "jammed";
  }
  return "left";
}
