// The "localFire" pass: whether the local player's selected item is used this frame, the gates that may
// refuse it, and the shots that leave (from the barrel, at the aim, with the player's velocity).
import { createLocalWeapon, fireReleased, startGates, useOnce, type ShooterState, type UiSound } from "../game/localWeapon";
import { fireMultiProjectile, fireProjectile } from "../game/projectiles";
import { TILE_PX, terrainAt } from "../game/terrain";
import { weaponStep } from "../game/weapons";
import type { GameWorld } from "./gameWorld";
import { ItemType } from "../formats/itm";
import { repairAmount } from "../game/combatRules";
import { createDamageMeter, meterNewClip, meterShot, type DamageMeter } from "./damageMeter";
import { pushCombatLog, type CombatLogEntry } from "./combatLog";
import type { SoundRef } from "../game/world/mapObjects";

export interface LocalFire {
  /** A one-frame fire request from the handle. */
  request: boolean;
  autoFire: boolean;
  /** The items the player carries (item id → count); uses read the required item and ammunition here. */
  inventory: Map<number, number>;
  /** Ammunition a use took out of `inventory` (the carrier's store follows). */
  spent: (itemId: number, count: number) => void;
  terrainSafety: boolean[];
  aliveSinceMs: number;
  sound: (name: UiSound) => void;
  /** The item's charge-up sound, played when its prefire starts (stopped through the world's callbacks). */
  prefireSound: (ref: SoundRef) => void;
  message: (text: string) => void;
  log: (line: string) => void;
  onShotFired: (x: number, y: number, itemId: number, time: number) => void;
  /** Connected: a repair, item-maker or vehicle-maker use goes to the zone (item, x, y, direction mod 256, target net id). */
  onNetUseItem: (itemId: number, x: number, y: number, direction: number, targetNetId: number) => void;
  /** Hit points (or energy) for the local player, at once or over the given ms. */
  heal: (amount: number, energy: boolean, ms: number) => void;
  /** Shots and clips for the weapon test's damage meter (the hit pass adds the hits). */
  meter: DamageMeter;
  /** Weapon phase changes here; the hit pass adds the damage. */
  combatLog: CombatLogEntry[];
}

/** A repair heals the user itself offline, and while connected unless it is of type 1 or works at a distance. */
export function repairsSelf(item: Record<string, unknown>, connected: boolean): boolean {
  if (!connected) return true;
  const dist = num(item.repairDistance);
  const atDistance = !(dist === 0 || (dist < 0 && item.repairSelf !== false));
  return num(item.repairType) !== 1 && !atDistance;
}

/** Item types whose use the zone carries out while connected. */
const ZONE_USES: ReadonlySet<unknown> = new Set([ItemType.Repair, ItemType.ItemMaker, ItemType.VehicleMaker]);

function soundOf(v: unknown): SoundRef | null {
  const s = v as Partial<SoundRef> | undefined;
  return s && typeof s.blobName === "string" && s.blobName.trim() && typeof s.blobId === "string" && s.blobId.trim() && s.blobName.trim().toLowerCase() !== "none"
    ? { blobName: s.blobName.trim(), blobId: s.blobId.trim() }
    : null;
}

const num = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export function installLocalFire(w: GameWorld, items: ReadonlyMap<number, Record<string, unknown>>): LocalFire {
  const lf: LocalFire = {
    request: false, autoFire: false, inventory: new Map(), terrainSafety: [], aliveSinceMs: -Infinity,
    sound: () => {}, prefireSound: () => {}, message: () => {}, log: () => {}, onShotFired: () => {}, onNetUseItem: () => {}, heal: () => {},
    spent: () => {}, meter: createDamageMeter(), combatLog: [],
  };
  const lw = createLocalWeapon();
  let wasAlive = w.player.alive;
  const prev = w.hooks.localFire;
  let phase = w.weapon.phase;
  w.hooks.localFire = (world, dt, dtLong) => {
    prev(world, dt, dtLong);
    pass(dt);
    const ws = w.weapon;
    if (phase !== ws.phase) {
      pushCombatLog(lf.combatLog, { kind: "phase", atMs: w.nowMs, from: phase, to: ws.phase, itemId: w.itemId, ammo: ws.ammo, capacity: ws.capacity,
        reloadLockMs: Math.max(0, ws.reloadEndMs - w.nowMs) });
    }
    if (phase === "firing" && ws.phase === "reloading") meterNewClip(lf.meter);
    if (ws.phase === "prefiring" && phase !== "prefiring") {
      const ref = soundOf(items.get(w.itemId)?.prefireSound);
      if (ref) lf.prefireSound(ref);
    }
    phase = ws.phase;
  };
  const pass = (dt: number) => {
    const p = w.player;
    const c = w.config;
    if (p.alive && !wasAlive) lf.aliveSinceMs = w.nowMs;
    wasAlive = p.alive;
    const def = w.defs.get(w.itemId);
    const item = items.get(w.itemId);
    const wanted = !c.spectator && p.alive && (lf.autoFire || (c.playgroundMode && (p.input.fire || lf.request)));
    lf.request = false;
    if (!def || !item) return;
    if (!wanted) {
      fireReleased(lw);
      if (w.weapon.phase === "prefiring") {
        w.weapon.phase = "idle";
        w.callbacks.stopPrefireSound();
      }
      // Continuous fire ends with the input; the next use goes through the gates again, and the
      // item's cooldown still spaces the shots. Left "firing", a later single request would only
      // add one frame to a timer that stopped with the release, and never fire.
      if (w.weapon.phase === "firing") w.weapon.phase = "idle";
      return;
    }
    const level = w.level;
    const tx = Math.floor(p.body.x / TILE_PX);
    const ty = Math.floor(p.body.y / TILE_PX);
    const terrain = level && tx >= 0 && ty >= 0 && tx < level.width && ty < level.height ? terrainAt(level, ty * level.width + tx) : 0;
    const shooter: ShooterState = {
      side: "player", x: p.body.x, y: p.body.y, energy: w.stats.energy, maxEnergy: w.stats.maxEnergy, cash: w.stats.cash,
      aliveSinceMs: lf.aliveSinceMs, carryingFlag: false, carryingBall: false, terrain, inventory: lf.inventory,
    };
    const ctx = {
      now: w.nowMs, random: w.projectiles.random, noAmmo: c.noAmmo, terrainSafety: lf.terrainSafety,
      sinks: { sound: lf.sound, message: lf.message, log: lf.log },
    };
    const writeBack = () => {
      w.stats.energy = shooter.energy;
      w.stats.cash = shooter.cash;
    };
    if (w.weapon.phase === "idle" && !startGates(lw, w.weapon, item, shooter, ctx)) return;
    // A disabling effect on fire holds the weapon until it ends.
    const uses = weaponStep(w.weapon, dt, c.speed, def, 0, w.nowMs, p.body.tickAntiFire, 0);
    const veh = w.vehicle;
    const barrel = num(veh?.barrelLength);
    const height = num(veh?.fireHeight) || 28;
    const ammoId = num(item.ammoID);
    for (let i = 0; i < uses; i++) {
      const had = lf.inventory.get(ammoId) ?? 0;
      const outcome = useOnce(lw, w.weapon, item, shooter, ctx);
      const taken = had - (lf.inventory.get(ammoId) ?? 0);
      if (ammoId > 0 && taken > 0) lf.spent(ammoId, taken);
      if (outcome !== "left") continue;
      const a = p.body.aimAngle;
      const x = p.body.x + Math.cos(a) * barrel;
      const y = p.body.y + Math.sin(a) * barrel * 0.7;
      const zoneUse = c.netConnected && ZONE_USES.has(item.itemType);
      if (zoneUse) lf.onNetUseItem(w.itemId, x, y, Math.round(p.body.direction) % 256, -1);
      if (item.itemType === ItemType.Repair) {
        if (repairsSelf(item, c.netConnected)) {
          const energy = num(item.repairType) === 2;
          lf.heal(repairAmount(item, energy ? w.stats.maxEnergy : w.stats.maxHp), energy, Math.max(0, num(item.repairTime)) * 10);
        }
      } else if (!zoneUse) {
        const o = { x, y, baseHeight: height, owner: "player", ownerDummyIdx: -1, aim: a, shooterVx: p.body.vx / 100, shooterVy: p.body.vy / 100 };
        if (def.children.length > 0) fireMultiProjectile(w.projectiles, def, w.defs, o);
        else fireProjectile(w.projectiles, def, o);
      }
      w.stats.lastShotX = x;
      w.stats.lastShotY = y;
      meterShot(lf.meter);
      lf.onShotFired(x, y, w.itemId, w.nowMs);
    }
    writeBack();
  };
  return lf;
}
