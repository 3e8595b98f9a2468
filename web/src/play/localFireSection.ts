// The "localFire" pass: whether the local player's selected item is used this frame, the gates that may
// refuse it, and the shots that leave (from the barrel, at the aim, with the player's velocity).
import { createLocalWeapon, fireReleased, REFUSAL_SOUND_GAP_MS, startGates, useOnce, type ShooterState, type UiSound } from "../game/localWeapon";
import { fireMultiProjectile, fireProjectile } from "../game/projectiles";
import { TILE_PX, terrainAt } from "../game/terrain";
import type { GameWorld } from "./gameWorld";
import { ItemType } from "../formats/itm";
import { repairAmount } from "../game/combatRules";
import { createDamageMeter, meterNewClip, meterShot, type DamageMeter } from "./damageMeter";
import { pushCombatLog, type CombatLogEntry } from "./combatLog";
import type { SoundRef } from "../game/world/mapObjects";
import { createRepairPicker, picksPlayer, picksVehicle, pickRepairTarget, repairCandidates, repairsAtDistance, selectedRepairTarget, type RepairPicker, type RepairSource } from "../game/repairPicker";
import { REPAIR_GLOW_MS } from "../game/repairBlast";
import { partialReloadTimeMs, reloadTimeMs, weaponStep } from "../game/weapons";
import { VEL_SCALE } from "../game/physics";
import { attachedOf, logicPasses } from "./mapObjectState";
import { COMPUTER_VEHICLE } from "../game/world/netTurrets";
import { makeItem, makeVehicle } from "./makerUses";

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
  /** The zone says the player carries the ball. */
  carryingBall: boolean;
  /** The inventory's fire key is held (it fires the selected item). */
  inventoryFiring: boolean;
  /** Connected: which friendly vehicle a vehicle repair mends. */
  repair: RepairPicker;
  /** Whether a heal over time of the player is running (a repair item then waits). */
  healRunning: () => boolean;
  /** The item selected before a temporary switch to fire another; back when its prefire ends without a shot. */
  restoreItemId: number | null;
  /** The last shot that left: its time and item, for the other items' `fireDelayOther`. */
  lastShot: { atMs: number; itemId: number } | null;
  /** When the player's selected item last sat idle with a partly used clip. */
  idleSinceMs: number | null;
  /** The remote player selected in the player list (its net id), the target of repairs at a distance. */
  selectedNetPlayerId: () => number | null;
  /** Weapon-test strip: a `fire` request holds fire through the item's prefire until one shot leaves, at the latest until then (ms). */
  stripShotUntilMs: number | null;
}

/** How long past its prefire a strip shot may still wait for the weapon (its fire delay, a reload). */
export const STRIP_SHOT_GRACE_MS = 3000;

/** A repair heals the user itself offline, and while connected unless it is of type 1 or works at a distance. */
export function repairsSelf(item: Record<string, unknown>, connected: boolean): boolean {
  if (!connected) return true;
  return num(item.repairType) !== 1 && !repairsAtDistance(item);
}

/** Item types whose use the zone carries out while connected. */
const ZONE_USES: ReadonlySet<unknown> = new Set([ItemType.Repair, ItemType.ItemMaker, ItemType.VehicleMaker]);

function soundOf(v: unknown): SoundRef | null {
  const s = v as Partial<SoundRef> | undefined;
  return s && typeof s.blobName === "string" && s.blobName.trim() && typeof s.blobId === "string" && s.blobId.trim() && s.blobName.trim().toLowerCase() !== "none"
    ? { blobName: s.blobName.trim(), blobId: s.blobId.trim() }
    : null;
}

/** Friendly vehicles a vehicle repair may mend: the map's turrets and parked vehicles. */
export function repairSources(w: GameWorld): RepairSource[] {
  const a = attachedOf(w);
  if (!a) return [];
  return [
    ...a.hv.turrets.map((t) => ({ key: `turret:${t.key ?? t.netVehicleId}`, kind: "turret" as const, netVehicleId: t.netVehicleId, vehicleId: t.type, x: t.x, y: t.y, alive: t.alive, friendly: t.playerSide })),
    ...a.hv.parked.map((v) => ({ key: `vehicle:${v.id}`, kind: "vehicle" as const, netVehicleId: v.serverVehicleId, vehicleId: v.vehicleId, x: v.x, y: v.y, alive: v.alive, friendly: v.team === "player" })),
  ];
}

const num = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export function installLocalFire(w: GameWorld, items: ReadonlyMap<number, Record<string, unknown>>): LocalFire {
  const lf: LocalFire = {
    request: false, autoFire: false, inventory: new Map(), terrainSafety: [], aliveSinceMs: -Infinity,
    sound: () => {}, prefireSound: () => {}, message: () => {}, log: () => {}, onShotFired: () => {}, onNetUseItem: () => {}, heal: () => {},
    spent: () => {}, meter: createDamageMeter(), combatLog: [], carryingBall: false, inventoryFiring: false, repair: createRepairPicker(),
    healRunning: () => false, restoreItemId: null, lastShot: null, idleSinceMs: null, selectedNetPlayerId: () => null, stripShotUntilMs: null,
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
    if (!c.playgroundMode) {
      if (lf.request && lf.stripShotUntilMs === null && item) lf.stripShotUntilMs = w.nowMs + num(item.prefireDelay) * 10 + STRIP_SHOT_GRACE_MS;
      if (lf.stripShotUntilMs !== null && w.nowMs > lf.stripShotUntilMs) lf.stripShotUntilMs = null;
    }
    const stripShot = !c.playgroundMode && lf.stripShotUntilMs !== null;
    const held = stripShot || (c.playgroundMode && (p.input.fire || lf.request || lf.inventoryFiring));
    lf.request = false;
    if (!def || !item) return;
    const moving = p.input.forward || p.input.backward || p.input.strafeLeft || p.input.strafeRight || w.moveOrder.active;
    if (item.movementCancelsPrefire && moving && w.weapon.phase === "prefiring") endPrefire();
    const wanted = !c.spectator && p.alive && (lf.autoFire || w.weapon.phase === "prefiring" || held) && !notWanted(item, moving);
    if (!wanted || !(lf.autoFire || held)) {
      fireReleased(lw);
      idle(item, dt);
      return;
    }
    lf.idleSinceMs = null;
    const a = attachedOf(w);
    const level = w.level;
    const tx = Math.floor(p.body.x / TILE_PX);
    const ty = Math.floor(p.body.y / TILE_PX);
    const terrain = level && tx >= 0 && ty >= 0 && tx < level.width && ty < level.height ? Math.max(0, terrainAt(level, ty * level.width + tx)) : 0;
    const shooter: ShooterState = {
      side: "player", x: p.body.x, y: p.body.y, energy: w.stats.energy, maxEnergy: w.stats.maxEnergy, cash: w.stats.cash,
      aliveSinceMs: lf.aliveSinceMs, carryingFlag: carriesFlag(), carryingBall: lf.carryingBall, terrain, inventory: lf.inventory,
    };
    const built = item.itemType === ItemType.VehicleMaker ? a?.catalog.vehicle(num(item.vehicleID)) : undefined;
    const ctx = {
      now: w.nowMs, random: w.projectiles.random, noAmmo: c.noAmmo, terrainSafety: lf.terrainSafety,
      sinks: { sound: lf.sound, message: lf.message, log: lf.log },
      skillPasses: !c.netConnected && a ? logicPasses(a, item.skillLogic, false) : undefined,
      builtVehicle: built && num(built.type) === COMPUTER_VEHICLE ? built : null,
      turrets: (a?.hv.turrets ?? []).filter((t) => t.alive).map((t) => ({ vehicleId: t.type, side: t.playerSide ? "player" : "enemy", builtByPlayer: t.builtByMe, x: t.x, y: t.y })),
    };
    const writeBack = () => {
      w.stats.energy = shooter.energy;
      w.stats.cash = shooter.cash;
    };
    if (w.weapon.phase === "idle" && !startGates(lw, w.weapon, item, shooter, ctx)) return;
    // A disabling effect on fire holds the weapon until it ends.
    const stepped = weaponStep(w.weapon, dt, c.speed, def, 0, w.nowMs, p.body.tickAntiFire, 0);
    // A strip shot is one shot, whatever the weapon's cadence would allow this frame.
    const uses = stripShot && !lf.autoFire ? Math.min(1, stepped) : stepped;
    const veh = w.vehicle;
    const barrel = num(veh?.barrelLength);
    const height = num(veh?.fireHeight) || 28;
    const ammoId = num(item.ammoID);
    for (let i = 0; i < uses; i++) {
      const a0 = p.body.aimAngle;
      const x = p.body.x + Math.cos(a0) * barrel;
      const y = p.body.y + Math.sin(a0) * barrel * 0.7;
      let target = -1;
      if (c.netConnected && item.itemType === ItemType.Repair && picksVehicle(item)) {
        const pick = pickRepairTarget(lf.repair, repairCandidates(p.body.x, p.body.y, a0, num(item.repairDistance), repairSources(w)), w.nowMs);
        if (pick.kind !== "target") {
          // The shot that did not leave goes back into the clip.
          if (w.weapon.capacity > 0) w.weapon.ammo = Math.min(w.weapon.capacity, w.weapon.ammo + 1);
          if (pick.kind === "none") refuseNoTarget();
          continue;
        }
        target = pick.target.netVehicleId;
      } else if (c.netConnected && item.itemType === ItemType.Repair && picksPlayer(item)) {
        const sel = lf.selectedNetPlayerId();
        const picked = selectedRepairTarget(sel === null ? undefined : w.dummies.list.find((d) => d.isNetPlayer && d.netPlayerId === sel));
        if (picked === null) {
          if (w.weapon.capacity > 0) w.weapon.ammo = Math.min(w.weapon.capacity, w.weapon.ammo + 1);
          refuseNoTarget();
          continue;
        }
        target = picked;
      }
      const had = lf.inventory.get(ammoId) ?? 0;
      const outcome = useOnce(lw, w.weapon, item, shooter, ctx);
      const taken = had - (lf.inventory.get(ammoId) ?? 0);
      if (ammoId > 0 && taken > 0) lf.spent(ammoId, taken);
      if (outcome !== "left") continue;
      const zoneUse = c.netConnected && ZONE_USES.has(item.itemType);
      if (zoneUse) lf.onNetUseItem(w.itemId, x, y, Math.round(p.body.direction) % 256, target);
      if (item.itemType === ItemType.Repair) {
        if (repairsSelf(item, c.netConnected)) {
          const energy = num(item.repairType) === 2;
          lf.heal(repairAmount(item, energy ? w.stats.maxEnergy : w.stats.maxHp), energy, Math.max(0, num(item.repairTime)) * 10);
        }
        if (!c.netConnected && !(num(item.repairTime) > 0)) healAllies(item, x, y);
        glowAllies(item, x, y);
      } else if (item.itemType === ItemType.ItemMaker) {
        if (!zoneUse) makeItemOffline(item, x, y);
      } else if (item.itemType === ItemType.VehicleMaker) {
        if (built) makeVehicle(w, built, x, y, zoneUse);
      } else if (!zoneUse) {
        const o = { x, y, baseHeight: height, owner: "player", ownerDummyIdx: -1, aim: a0, shooterVx: p.body.vx / 100, shooterVy: p.body.vy / 100 };
        if (def.children.length > 0) fireMultiProjectile(w.projectiles, def, w.defs, o);
        else fireProjectile(w.projectiles, def, o);
      }
      lf.lastShot = { atMs: w.nowMs, itemId: w.itemId };
      lf.restoreItemId = null;
      recoil(item, a0);
      w.stats.lastShotX = x;
      w.stats.lastShotY = y;
      meterShot(lf.meter);
      lf.onShotFired(x, y, w.itemId, w.nowMs);
      lf.stripShotUntilMs = null;
    }
    writeBack();
  };
  const endPrefire = () => {
    w.weapon.phase = "idle";
    w.callbacks.stopPrefireSound();
    if (lf.restoreItemId !== null) {
      w.itemId = lf.restoreItemId;
      lf.restoreItemId = null;
    }
  };
  const refuseNoTarget = () => {
    lf.log("[Fire] BLOCKED no repair target");
    if (w.nowMs - lw.lastRefusalSoundMs >= REFUSAL_SOUND_GAP_MS) {
      lw.lastRefusalSoundMs = w.nowMs;
      lf.sound("cantFire");
    }
  };
  const carriesFlag = () => attachedOf(w)?.sys.flags.some((f) => f.isCarried && f.carriedByBotIdx === -1) ?? false;
  /** Uses that are not wanted although fire is held. */
  const notWanted = (item: Record<string, unknown>, moving: boolean): boolean => {
    if (moving && item.movementCancelsPrefire && num(item.prefireDelay) > 0 && w.weapon.phase === "idle") return true;
    if (item.itemType === ItemType.Repair && lf.healRunning()) return true;
    const last = lf.lastShot;
    if (last && last.itemId !== w.itemId) {
      const other = num(items.get(last.itemId)?.fireDelayOther);
      const max = num(item.maxFireDelay, -1);
      const wait = Math.min(other, max >= 0 ? max : Infinity) * 10;
      if (w.nowMs - last.atMs < wait) return true;
    }
    return false;
  };
  const hasInventoryAmmo = (item: Record<string, unknown>) => {
    const id = num(item.ammoID);
    return w.config.noAmmo || id <= 0 || (lf.inventory.get(id) ?? 0) > 0;
  };
  /** No use this frame: a dead player's prefire ends, an emptied clip reloads, an idle partly used clip refills. */
  const idle = (item: Record<string, unknown>, dt: number) => {
    const ws = w.weapon;
    const def = w.defs.get(w.itemId)!;
    const ms = dt * w.config.speed;
    if (ws.phase === "prefiring") {
      endPrefire();
    } else if (ws.phase === "firing") {
      if (ws.capacity > 0 && ws.ammo <= 0) {
        if (hasInventoryAmmo(item)) {
          ws.phase = "reloading";
          ws.timer = 0;
        } else {
          ws.phase = "idle";
          lf.sound("noAmmo");
        }
      } else ws.phase = "idle";
    } else if (ws.phase === "reloading") {
      if (!hasInventoryAmmo(item)) ws.phase = "idle";
      else {
        ws.timer += ms > 0 ? ms : 0;
        if (ws.timer >= reloadTimeMs(def)) {
          ws.ammo = ws.capacity;
          ws.timer = 0;
          ws.phase = "idle";
        }
      }
    }
    if (ws.phase !== "idle" || !(ws.capacity > 0 && ws.ammo < ws.capacity) || !hasInventoryAmmo(item)) {
      lf.idleSinceMs = null;
      return;
    }
    lf.idleSinceMs ??= w.nowMs;
    if (w.nowMs - lf.idleSinceMs >= partialReloadTimeMs(def)) {
      ws.ammo = ws.capacity;
      lf.idleSinceMs = null;
    }
  };
  /** Recoil pushes the vehicle back along the aim and sideways, in the view's squashed directions. */
  const recoil = (item: Record<string, unknown>, aim: number) => {
    const h = num(item.recoilHorizontal);
    const v = num(item.recoilVertical);
    if (h === 0 && v === 0) return;
    const a = Math.atan2(Math.sin(aim) * 0.7, Math.cos(aim));
    const b = w.player.body;
    b.ivx = Math.trunc(b.ivx - h * Math.cos(a) + v * Math.sin(a));
    b.ivy = Math.trunc(b.ivy - h * Math.sin(a) - v * Math.cos(a));
    b.vx = b.ivx / VEL_SCALE;
    b.vy = b.ivy / VEL_SCALE;
  };
  /** Offline, a repair at once also mends the player's living bots within |repairDistance| of the muzzle. */
  const healAllies = (item: Record<string, unknown>, x: number, y: number) => {
    const reach = Math.abs(num(item.repairDistance));
    if (reach <= 0) return;
    const energy = num(item.repairType) === 2;
    for (const d of w.dummies.list) {
      if (!d.alive || d.isNetPlayer || d.team !== "player" || Math.hypot(d.body.x - x, d.body.y - y) > reach) continue;
      if (energy) d.energy = Math.min(d.maxEnergy, d.energy + repairAmount(item, d.maxEnergy));
      else d.hp = Math.min(d.maxHp, d.hp + repairAmount(item, d.maxHp));
    }
  };
  /** Allies within the repair's reach of the muzzle glow: for the repair time (at least 2000 ms), or 2000 ms for one at once. */
  const glowAllies = (item: Record<string, unknown>, x: number, y: number) => {
    const reach = Math.abs(num(item.repairDistance));
    if (reach <= 0) return;
    const until = w.nowMs + Math.max(REPAIR_GLOW_MS, Math.max(0, num(item.repairTime)) * 10);
    for (const d of w.dummies.list) {
      if (!d.alive || d.team !== "player" || Math.hypot(d.body.x - x, d.body.y - y) > reach) continue;
      d._repairGlowUntil = Math.max(d._repairGlowUntil ?? 0, until);
    }
  };
  const makeItemOffline = (item: Record<string, unknown>, x: number, y: number) => {
    const id = num(item.itemMakerItemID);
    const q = num(item.itemMakerQuantity);
    if (id <= 0) return;
    if (q < 0) w.callbacks.addToInventory(id, -q);
    else makeItem(w, id, q || 1, x, y);
  };
  return lf;
}
