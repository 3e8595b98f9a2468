// The per-frame hit pass of the canvas: proximity fuses and contact hits of flying projectiles on dummies
// and the local player, area damage of the frame's explosions (the direct hit excluded), the damage numbers
// and the deaths with their kill-feed entries. Remote players only flash and record a hit credit; the
// server owns their hit points. The "playerCombat" pass: energy regeneration, the terrain's health rate and
// heals over time of the living local player.
import { blastRadius, createCombatState, createKillBook, regenerateEnergy, shareLostBounty, vehicleKnockback, type CombatState, type DamageResult, type KillBook } from "../game/combatRules";
import { bookDeath, contactHit, damageTarget, explosionHits, isoDistSq, LOCAL_PLAYER, proximityStep, sideOfOwner, type Blast, type HitTarget } from "../game/hitDetection";
import { explode, fireProjectile } from "../game/projectiles";
import { NEAR_ORDNANCE_PX, pushRemoteBody, recordLocalHit, stampNearOrdnance, type NetPlayer } from "../game/remotePlayers";
import { createHitGrid, hitCandidates, rebuildHitGrid, type HitGrid } from "../game/hitGrid";
import { REPAIR_GLOW_MS, repairBlastHeals, repairOfBlast } from "../game/repairBlast";
import type { PlayerUpdate } from "../net/netController";
import type { Dummy } from "./dummies";
import { installLocalFire, type LocalFire } from "./localFireSection";
import type { GameWorld } from "./gameWorld";
import { TILE_PX, terrainAt } from "../game/terrain";
import { createBody, VEL_SCALE } from "../game/physics";
import { recordDamageNumber, type DamageNumber } from "./damageNumberLog";
import { addDeflectionField, stepDeflectionFields, type DeflectionField } from "./deflectionFields";
import { combatSoundPlays } from "../game/combatSounds";
import { meterHit } from "./damageMeter";
import { pushCombatLog } from "./combatLog";
import { attachedOf, listenerView } from "./mapObjectState";
import { pageHitRing, type HitRing } from "./hitAudit";
import { blastOnTurrets, hurtTurret, turretContact, turretTargets } from "./turretHits";
import { damageRecordsOf, healingRecord } from "./damageRecording";
import { dummyDied, playerDied } from "./deathEffects";
import type { ReplayEvent } from "./replayRecord";
import type { DamageRecord } from "../stores/damageRecords";

type Fields = Record<string, unknown>;

/** What the canvas tells the zone about the local player's death (the network controller's sends). */
export interface CombatNet {
  sendPlayerUpdate: (u: PlayerUpdate) => unknown;
  sendPlayerDeath: (killType: number, killerPlayerId: number, killedVehicleId: number, x: number, y: number) => unknown;
  sendItemExpired?: (itemId: number) => unknown;
}

const int16 = (v: number) => ((((Math.trunc(v) % 65536) + 65536 + 32768) % 65536) - 32768);

export interface CombatWorld {
  items: Map<number, Fields>;
  book: KillBook;
  teamKillsAllowed: boolean;
  energyShield: boolean;
  respawnDelayMs: number;
  fire: LocalFire;
  /** Set while connected; the player's own death is reported through it. */
  net: CombatNet | null;
  /** The zone's vehicle records by id (remote players and dummies drive their own). */
  vehicles: Map<number, Fields>;
  /** Per terrain (0..15): hit points gained per 10000 ms (negative hurts), and weapon safety. */
  terrainHealthRate: number[];
  terrainSafety: boolean[];
  /** Steps a proximity lock may last. */
  triggerDelaySteps: number;
  /** Damage and healing numbers over actors, newest last; the renderer reads and draws them. */
  numbers: DamageNumber[];
  /** Heals over time of the local player. */
  heals: HealOverTime[];
  /** The item records of the local player's active utilities. */
  activeUtilities: Fields[];
  /** Deflection fields of recent explosions. */
  fields: DeflectionField[];
  /** Explosions the zone reported, set off at the start of the next hit pass. */
  pendingBlasts: PendingBlast[];
  /** An explosion of the local player's own projectile (x, y, z, item id), for the zone. */
  onNetExplosion: (x: number, y: number, z: number, itemId: number) => void;
  /** The view shakes by up to `amplitude` px until `untilMs` after a hit on the local player. */
  shake: { amplitude: number; untilMs: number };
  /** When the local player was last seen dead (null while alive). */
  deadSinceMs: number | null;
  /** Offline, the local player came back after the respawn delay (at the map spawn, invulnerable for a while). */
  onRespawn: () => void;
  /** Hits the local player's shots made on remote players, confirmed by the zone's health news. */
  hitRing: HitRing;
  /** Every damage and healing record of the local fights (the local player is target -1), for the death reports. */
  onDamage: (record: DamageRecord) => void;
  /** The frame's living targets in 128 px cells, for the contact hits. */
  grid: HitGrid;
  /** Local bots healed over time by repair blasts. */
  dummyHeals: DummyHeal[];
  /** Cash a local bot earns offline for each kill. */
  cashPerKill: number;
  /** A local kill for the replay being recorded. */
  recordKill: (event: Omit<ReplayEvent, "tick">) => void;
  /** Leaves the driven map vehicle (it stays where it is, alive). */
  leaveVehicle: () => void;
}

export interface DummyHeal extends HealOverTime {
  dummy: Dummy;
}

export interface PendingBlast {
  x: number;
  y: number;
  z: number;
  itemId: number;
  owner: string;
  ownerDummyIdx: number;
  ownerNetTeamId: number;
  /** A remote repair's named target (a net id; absent or negative = none). */
  repairTargetId?: number;
}

export interface HealOverTime {
  /** Hit points (or energy) still to give, over the time left. */
  amount: number;
  energy: boolean;
  startMs: number;
  endMs: number;
  given: number;
}

const worlds = new WeakMap<GameWorld, CombatWorld>();

export function combatOf(w: GameWorld): CombatWorld {
  let c = worlds.get(w);
  if (!c) {
    const items = new Map<number, Fields>();
    c = {
      items, book: createKillBook(), teamKillsAllowed: true, energyShield: false, respawnDelayMs: 3000, fire: installLocalFire(w, items), net: null,
      vehicles: new Map(), terrainHealthRate: new Array(16).fill(0), terrainSafety: new Array(16).fill(false), triggerDelaySteps: 200,
      numbers: [], heals: [], activeUtilities: [], pendingBlasts: [], fields: [], onNetExplosion: () => {},
      deadSinceMs: null, onRespawn: () => {}, shake: { amplitude: 0, untilMs: -Infinity }, hitRing: pageHitRing, onDamage: () => {},
      grid: createHitGrid(), dummyHeals: [], cashPerKill: 0, recordKill: () => {}, leaveVehicle: () => {},
    };
    worlds.set(w, c);
    const self = c;
    c.fire.heal = (amount, energy, ms) => healLocalPlayer(w, self, amount, energy, ms);
    c.fire.healRunning = () => self.heals.some((h) => w.nowMs < h.endMs);
    installHitPass(w, c);
    installPlayerCombat(w, c);
  }
  return c;
}

/** The zone's item records, for damage and trigger fields. */
export function setCombatItems(w: GameWorld, items: readonly Fields[]): void {
  const c = combatOf(w);
  c.items.clear();
  for (const it of items) if (typeof it.id === "number") c.items.set(it.id, it);
}

interface Live {
  target: HitTarget;
  dummy: Dummy | null;
}

function stateOfDummy(d: Dummy): CombatState {
  const s = createCombatState(d.maxHp, d.maxEnergy);
  s.hp = d.hp;
  s.energy = d.energy;
  s.alive = d.alive;
  return s;
}

/** Hit points (or energy) for the living local player, at once or over `ms`; healed hit points show as a number. */
export function healLocalPlayer(w: GameWorld, c: CombatWorld, amount: number, energy: boolean, ms: number): void {
  const st = w.stats;
  if (!w.player.alive || !(amount > 0)) return;
  const before = energy ? st.energy : st.hp;
  if (ms > 0) c.heals.push({ amount, energy, startMs: w.nowMs, endMs: w.nowMs + ms, given: 0 });
  else if (energy) st.energy = Math.min(st.maxEnergy, st.energy + amount);
  else st.hp = Math.min(st.maxHp, st.hp + amount);
  const gained = ms > 0 ? amount : (energy ? st.energy : st.hp) - before;
  if (gained > 0) {
    const name = w.readAlias(w.nowMs) || "You";
    c.onDamage(healingRecord(gained, energy, { targetIdx: LOCAL_PLAYER, sourceIdx: LOCAL_PLAYER, sourceName: name, sourceTeam: "player", weaponName: "", timestamp: w.nowMs }));
  }
  if (!energy) recordDamageNumber(c.numbers, { target: -1, x: w.player.body.x, y: w.player.body.y, healed: amount, maxHp: st.maxHp, maxEnergy: st.maxEnergy }, w.nowMs);
}

/** The terrain under a point (0 outside the level). */
export function terrainUnder(w: GameWorld, x: number, y: number): number {
  const level = w.level;
  const tx = Math.floor(x / TILE_PX);
  const ty = Math.floor(y / TILE_PX);
  return level && tx >= 0 && ty >= 0 && tx < level.width && ty < level.height ? terrainAt(level, ty * level.width + tx) : 0;
}

function targetsOf(w: GameWorld, c: CombatWorld): Live[] {
  const out: Live[] = w.dummies.list.map((d, idx) => ({
    dummy: d,
    target: {
      idx, name: d.name, x: d.body.x, y: d.body.y, side: d.team, netTeamId: d._netTeamId, isRemote: d.isNetPlayer,
      vehicle: c.vehicles.get(d.vehicleId) ?? w.vehicle ?? undefined, state: stateOfDummy(d), bounty: d.bounty,
    },
  }));
  const p = w.player;
  const cfg = w.config;
  if (p.alive && !cfg.spectator && !cfg.godMode && w.nowMs >= w.stats.warpInvulnUntil) {
    const s = createCombatState(w.stats.maxHp, w.stats.maxEnergy);
    s.hp = w.stats.hp;
    s.energy = w.stats.energy;
    out.push({
      dummy: null,
      target: { idx: LOCAL_PLAYER, name: w.readAlias(w.nowMs) || "You", x: p.body.x, y: p.body.y, side: "player", netTeamId: -1, isRemote: false,
        vehicle: w.vehicle ?? undefined, state: s, bounty: w.stats.bounty, safe: c.terrainSafety[terrainUnder(w, p.body.x, p.body.y)] === true },
    });
  }
  return out;
}

function settle(w: GameWorld, c: CombatWorld, live: Live, killerOwner: string, killerIdx: number, result: DamageResult | null, itemId: number): void {
  const t = live.target;
  if (result && (result.hpDamage !== 0 || result.energyDamage !== 0))
    recordDamageNumber(c.numbers, { target: t.idx, x: t.x, y: t.y, result, maxHp: t.state.maxHp, maxEnergy: t.state.maxEnergy }, w.nowMs);
  const killerName = killerIdx >= 0 ? (w.dummies.list[killerIdx]?.name ?? "enemy") : killerOwner === "player" ? w.readAlias(w.nowMs) || "You" : "enemy";
  const killer = { name: killerName, side: sideOfOwner(killerOwner) };
  if (result && (result.hpDamage !== 0 || result.energyDamage !== 0)) {
    const weapon = c.items.get(itemId)?.name;
    const source = { targetIdx: t.idx, sourceIdx: killerIdx, sourceName: killerName, sourceTeam: killer.side, weaponName: typeof weapon === "string" ? weapon : `#${itemId}`, timestamp: w.nowMs };
    for (const record of damageRecordsOf(result, source)) c.onDamage(record);
  }
  if (result && (result.hpDamage !== 0 || result.energyDamage !== 0))
    pushCombatLog(c.fire.combatLog, { kind: "damage", atMs: w.nowMs, source: killerName, target: t.name, hp: result.hpDamage, energy: result.energyDamage, perType: [...result.perType] });
  if (live.dummy) {
    const d = live.dummy;
    if (d.isNetPlayer) return;
    if (t.idx === 0 && killerIdx === LOCAL_PLAYER && killerOwner === "player" && result && d.alive) meterHit(c.fire.meter, result, w.nowMs);
    d.hp = t.state.hp;
    d.energy = t.state.energy;
    if (result && result.hpDamage > 0) {
      d.lastDamagedByIdx = killerIdx;
      d.lastDamagedTime = w.nowMs;
    }
    if (d.alive && !t.state.alive) {
      d.alive = false;
      d.deaths++;
      bookDeath(c.book, killer, { name: d.name, side: d.team, bounty: d.bounty }, w.nowMs);
      c.recordKill({ type: "kill", x: Math.round(d.body.x), y: Math.round(d.body.y), killerName: killer.name, victimName: d.name,
        killerTeam: killer.side, victimTeam: d.team });
      dummyDied(w, t.idx, c.vehicles.get(d.vehicleId), killerIdx, c.cashPerKill, c.pendingBlasts);
      if (!w.config.netConnected) {
        creditDummyKill(w, killerIdx);
        d.bounty = 0;
      }
      w.stats.kills = c.book.player.kills;
      w.stats.bounty = Math.max(w.stats.bounty, c.book.player.bounty);
      if (killerOwner === "player") w.stats.lastKilledName = d.name;
    }
    return;
  }
  w.stats.hp = t.state.hp;
  w.stats.energy = t.state.energy;
  if (!t.state.alive && w.player.alive) {
    w.player.alive = false;
    // Offline, a death no dummy caused goes to the nearest living enemy dummy.
    const by = killerIdx < 0 && killerOwner !== "player" && !w.config.netConnected ? nearestEnemyDummy(w) : killerIdx;
    const byDummy = by >= 0 ? w.dummies.list[by] : undefined;
    const named = by !== killerIdx && byDummy ? { name: byDummy.name, side: byDummy.team } : killer;
    bookDeath(c.book, named, { name: t.name, side: "player", bounty: w.stats.bounty, local: true }, w.nowMs);
    w.stats.deaths = c.book.player.deaths;
    w.stats.lastKillerName = named.name;
    // The HUD record is filled before this pass; a sender reading it this frame must not see the old health.
    w.hud.hp = 0;
    playerDied(w, c.leaveVehicle, c.pendingBlasts);
    if (!w.config.netConnected) {
      creditDummyKill(w, by);
      loseBountyOffline(w, c);
    }
    if (w.config.netConnected && c.net) reportOwnDeath(w, c.net, killerIdx >= 0 ? w.dummies.list[killerIdx] : undefined);
  }
}

/** The nearest living local dummy of the enemy side to the player, or -1. */
function nearestEnemyDummy(w: GameWorld): number {
  let best = -1;
  let bestD = Infinity;
  w.dummies.list.forEach((d, i) => {
    if (!d.alive || d.isNetPlayer || d.team === "player") return;
    const dd = (d.body.x - w.player.body.x) ** 2 + (d.body.y - w.player.body.y) ** 2;
    if (dd < bestD) {
      bestD = dd;
      best = i;
    }
  });
  return best;
}

/** Offline, a dummy that destroys something gains the kill. */
function creditDummyKill(w: GameWorld, killerIdx: number): void {
  const k = killerIdx >= 0 ? w.dummies.list[killerIdx] : undefined;
  if (k && !k.isNetPlayer) k.kills++;
}

/** Offline death of the local player: half the bounty goes, shared among the living dummies. */
function loseBountyOffline(w: GameWorld, c: CombatWorld): void {
  const living = w.dummies.list.filter((d) => d.alive && !d.isNetPlayer);
  c.book.player.bounty = w.stats.bounty;
  const after = shareLostBounty(c.book, living.map((d) => d.bounty));
  living.forEach((d, i) => (d.bounty = after[i]));
  w.stats.bounty = c.book.player.bounty;
}

/** Health 0 and no motion at the death spot, then the death report naming the killer's net id (0 when none). */
function reportOwnDeath(w: GameWorld, net: CombatNet, killer: Dummy | undefined): void {
  const b = w.player.body;
  const x = int16(b.x);
  const y = int16(b.y);
  const killerId = killer?.isNetPlayer ? ((killer as unknown as NetPlayer).netPlayerId ?? 0) : 0;
  const vehicleId = typeof w.vehicle?.id === "number" ? w.vehicle.id : 0;
  net.sendPlayerUpdate({
    energy: Math.floor(w.stats.energy), health: 0, velocityX: 0, velocityY: 0, velocityZ: 0, positionX: x, positionY: y, positionZ: 0,
    yaw: ((Math.round(b.direction) % 240) + 240) % 240, direction: 0, itemId: 0, activeEquip: [],
  });
  net.sendPlayerDeath(0, killerId, vehicleId, x, y);
}

const DISABLING = [
  ["antiEffectsFire", "tickAntiFire", "antiFireDuration"],
  ["antiEffectsRotate", "tickAntiRotate", "antiRotateDuration"],
  ["antiEffectsRecharge", "tickAntiRecharge", "antiRechargeDuration"],
  ["antiEffectsThrust", "tickAntiThrust", "antiThrustDuration"],
] as const;

/** Disabling effects of an item on a target within its `antiEffectsRadius` of the hit: each ends value x 10 ms from now. */
function disable(w: GameWorld, item: Fields, x: number, y: number, l: Live): void {
  const r = num(item.antiEffectsRadius);
  if (r <= 0 || l.target.safe || Math.sqrt(isoDistSq(x, y, l.target.x, l.target.y)) > r) return;
  const body = l.dummy ? l.dummy.body : w.player.body;
  for (const [field, tick, duration] of DISABLING) {
    const v = num(item[field]);
    if (v <= 0) continue;
    body[tick] = w.nowMs + v * 10;
    body[duration] = v * 10;
  }
}

/**
 * Knockback of a blast on a vehicle (the combat rules' push): the player or a bot takes it in its body's
 * velocity, with thrust ignored for the item's ignore time; a remote player's drawn body is pushed
 * until the zone's next update says where it is.
 */
function knockback(w: GameWorld, item: Fields, bx: number, by: number, heading: number, l: Live): void {
  if (l.target.safe) return;
  const h = Number.isFinite(heading) ? heading : 0;
  const along = { x: Math.cos(h), y: Math.sin(h) };
  const dx = l.target.x - bx;
  const dy = l.target.y - by;
  // At the blast's centre the push goes along its heading.
  const from = dx === 0 && dy === 0 ? along : { x: dx, y: dy };
  const push = vehicleKnockback(item, Math.sqrt(isoDistSq(bx, by, l.target.x, l.target.y)), from, along);
  if (!push) return;
  if (l.target.isRemote) {
    if (l.dummy) pushRemoteBody(l.dummy as unknown as NetPlayer, push);
    return;
  }
  const body = l.dummy ? l.dummy.body : w.player.body;
  body.ivx = Math.trunc((push.absolute ? 0 : body.ivx) + push.vx);
  body.ivy = Math.trunc((push.absolute ? 0 : body.ivy) + push.vy);
  body.vx = body.ivx / VEL_SCALE;
  body.vy = body.ivy / VEL_SCALE;
  if (push.ignoreMs > 0) body.tickRecoilIgnore = w.nowMs + push.ignoreMs;
}

/** Our hit on a remote player: a parked drop of its hit points it explains shows as our damage. */
function creditHit(w: GameWorld, c: CombatWorld, l: Live, itemId: number): void {
  const d = l.dummy as unknown as NetPlayer;
  const p = w.player.body;
  const dist = (x0: number, y0: number, x1: number, y1: number) => (Number.isFinite(x0 + y0 + x1 + y1) ? Math.round(Math.hypot(x1 - x0, y1 - y0)) : undefined);
  c.hitRing.recordHit({
    t: w.nowMs, pid: d.netPlayerId, target: d.name, item: itemId, px: p.x, py: p.y, tx: d.body.x, ty: d.body.y,
    pktAge: Number.isFinite(d._pktPerf) ? Math.round(w.nowMs - d._pktPerf) : undefined,
    extrapPx: dist(d._pktX, d._pktY, d.body.x, d.body.y), distToMe: dist(p.x, p.y, d.body.x, d.body.y),
  });
  const hp = recordLocalHit(d, w.nowMs);
  if (hp > 0) noteRemoteDamage(c, d, l.target.idx, hp, w.nowMs);
}

/** A credited drop of a remote player's hit points, as a damage number over it. */
export function noteRemoteDamage(c: CombatWorld, p: NetPlayer, idx: number, hp: number, now: number): void {
  recordDamageNumber(c.numbers, { target: idx, x: p.body.x, y: p.body.y, maxHp: p.maxHp, maxEnergy: p.maxEnergy,
    result: { hpDamage: hp, energyDamage: 0, perType: [hp, 0, 0, 0, 0, 0], killed: false } }, now);
}

function installHitPass(w: GameWorld, c: CombatWorld): void {
  const prev = w.hooks.hits;
  w.hooks.hits = (world, dt, dtLong) => {
    prev(world, dt, dtLong);
    if (c.items.size === 0) return;
    stepDummyHeals(w, c);
    // Explosions a remote repair names its target for.
    const named = new Map<object, number>();
    for (const b of c.pendingBlasts.splice(0)) {
      const def = w.defs.get(b.itemId);
      if (!def) continue;
      const shell = fireProjectile(w.projectiles, def, { x: b.x, y: b.y, baseHeight: b.z, owner: b.owner, ownerDummyIdx: b.ownerDummyIdx,
        ownerNetTeamId: b.ownerNetTeamId, aim: 0 }, false);
      if (!shell) continue;
      const before = w.projectiles.events.length;
      explode(w.projectiles, shell, def, shell.z);
      if (b.repairTargetId !== undefined && b.repairTargetId >= 0)
        for (const e of w.projectiles.events.slice(before)) if (e.type === "explode") named.set(e, b.repairTargetId);
    }
    const live = targetsOf(w, c);
    const targets = live.map((l) => l.target);
    const rules = { teamKillsAllowed: c.teamKillsAllowed, energyShield: c.energyShield };
    const direct = new Map<object, number>();
    const turrets = turretTargets(w);
    let largestHull = 0;
    for (const t of targets) largestHull = Math.max(largestHull, num(t.vehicle?.triggerRadius));
    rebuildHitGrid(c.grid, targets.length, (i) => targets[i].x, (i) => targets[i].y, (i) => targets[i].idx !== LOCAL_PLAYER, largestHull);
    for (const p of w.projectiles.projectiles) {
      if (!p.alive || p.inactive) continue;
      const item = c.items.get(p.itemId);
      if (!item) continue;
      if (proximityStep(p, item, targets, c.triggerDelaySteps)) {
        explode(w.projectiles, p, w.defs.get(p.itemId) ?? null, p.z);
        continue;
      }
      const hit = contactHit(p, item, targets, false, hitCandidates(c.grid, p.x, p.y, num(item.proximityRadius)));
      if (!hit) {
        const tt = turretContact(turrets, p, item);
        if (!tt) continue;
        explode(w.projectiles, p, w.defs.get(p.itemId) ?? null, p.z);
        if (p.spawnDepth === 0) hurtTurret(w, tt, item, p.x, p.y, p.z, c.pendingBlasts);
        continue;
      }
      const l = live.find((x) => x.target === hit)!;
      const before = w.projectiles.events.length;
      explode(w.projectiles, p, w.defs.get(p.itemId) ?? null, p.z);
      const ev = w.projectiles.events.slice(before).find((e) => e.type === "explode");
      if (ev) direct.set(ev, hit.idx);
      disable(w, item, p.x, p.y, l);
      knockback(w, item, p.x, p.y, p.rotation, l);
      if (hit.isRemote) {
        if (p.ownerDummyIdx === LOCAL_PLAYER && sideOfOwner(p.owner) === "player") creditHit(w, c, l, p.itemId);
        continue;
      }
      const result = damageTarget(item, p, hit, rules);
      settle(w, c, l, p.owner, p.ownerDummyIdx, result, p.itemId);
      if (result && !l.dummy) shakeFor(w, c, item);
    }
    for (const e of w.projectiles.events) {
      if (e.type !== "explode" || e.vehicleDeath) continue;
      const ev = e as unknown as { x: number; y: number; itemId: number; owner: string; ownerDummyIdx: number; ownerNetTeamId: number };
      const item = c.items.get(ev.itemId);
      if (!item) continue;
      const mine = ev.owner === "player" && ev.ownerDummyIdx === LOCAL_PLAYER;
      if (mine) c.onNetExplosion(ev.x, ev.y, 0, ev.itemId);
      if (sideOfOwner(ev.owner) === "player") stampNearRemotes(w, live, ev, blastRadius(item), mine);
      addDeflectionField(c.fields, item, ev.itemId, ev.x, ev.y, ev.owner, w.nowMs);
      blastOnTurrets(w, turrets, { x: ev.x, y: ev.y, owner: ev.owner, depth: num((e as { spawnDepthExplode?: unknown }).spawnDepthExplode) }, item, blastRadius(item), c.pendingBlasts);
      // No direct hit is not a hit on the local player (whose index is also -1).
      const d = direct.get(e);
      const blast: Blast = { x: ev.x, y: ev.y, z: 0, itemId: ev.itemId, owner: ev.owner, ownerNetTeamId: ev.ownerNetTeamId,
        directHitIdx: d === undefined || d === LOCAL_PLAYER ? -1 : d, directHitPlayer: d === LOCAL_PLAYER };
      for (const h of explosionHits(blast, item, targets.filter((t) => t.state.alive), rules)) {
        const l = live.find((x) => x.target === h.target)!;
        disable(w, item, ev.x, ev.y, l);
        knockback(w, item, ev.x, ev.y, (e as unknown as { rotation: number }).rotation, l);
        if (h.target.isRemote) {
          if (ev.ownerDummyIdx === LOCAL_PLAYER && sideOfOwner(ev.owner) === "player") creditHit(w, c, l, ev.itemId);
        } else {
          settle(w, c, l, ev.owner, ev.ownerDummyIdx, h.result, ev.itemId);
          if (h.result && !l.dummy) shakeFor(w, c, item);
        }
      }
      const repair = repairOfBlast(item, (id) => c.items.get(id));
      if (repair) {
        const namedId = named.get(e);
        // A named target that is no remote player is the local player.
        const namesRemote = namedId !== undefined && w.dummies.list.some((d) => d.isNetPlayer && d.netPlayerId === namedId);
        repairBlast(w, c, live, repair, { ...blast, namesOtherThanLocal: namesRemote });
      }
    }
    stepDeflectionFields(c.fields, w.projectiles.projectiles, (id) => w.defs.get(id)?.horizontalFriction ?? 10000, w.nowMs);
    const play = attachedOf(w)?.net.playSound;
    if (play) {
      const at = { x: w.camera.x, y: w.camera.y, viewW: listenerView.width, zoom: w.camera.zoom };
      for (const p of combatSoundPlays(w.projectiles.events, (id) => c.items.get(id), at)) play(p.sound, p.volume, p.pan);
    }
  };
}

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** A blast of the player's side stamps the remote players within its reach + trigger radius + 150 px as near it. */
function stampNearRemotes(w: GameWorld, live: readonly Live[], ev: { x: number; y: number }, radius: number, mine: boolean): void {
  for (const l of live) {
    if (!l.target.isRemote || !l.dummy || !l.target.state.alive) continue;
    const reach = radius + Math.max(0, num(l.target.vehicle?.triggerRadius)) + NEAR_ORDNANCE_PX;
    if (isoDistSq(ev.x, ev.y, l.target.x, l.target.y) <= reach * reach) stampNearOrdnance(l.dummy as unknown as NetPlayer, mine, w.nowMs);
  }
}

/** A repair blast: the local player and local bots of the owner's side are healed (over the repair time when set); remote players glow. */
function repairBlast(w: GameWorld, c: CombatWorld, live: readonly Live[], repair: Fields, blast: Parameters<typeof repairBlastHeals>[0]): void {
  for (const h of repairBlastHeals(blast, repair, live.map((l) => l.target))) {
    const l = live.find((x) => x.target === h.target);
    if (!l) continue;
    if (!l.dummy) {
      healLocalPlayer(w, c, h.amount, h.energy, h.overMs);
      continue;
    }
    const d = l.dummy;
    d._repairGlowUntil = Math.max(d._repairGlowUntil ?? 0, w.nowMs + Math.max(REPAIR_GLOW_MS, h.overMs));
    if (h.glowOnly) continue;
    if (h.overMs > 0) c.dummyHeals.push({ dummy: d, amount: h.amount, energy: h.energy, startMs: w.nowMs, endMs: w.nowMs + h.overMs, given: 0 });
    else healDummy(d, h.amount, h.energy);
  }
}

function healDummy(d: Dummy, amount: number, energy: boolean): void {
  if (!d.alive) return;
  if (energy) d.energy = Math.min(d.maxEnergy, d.energy + amount);
  else d.hp = Math.min(d.maxHp, d.hp + amount);
}

/** Heals over time of local bots, applied linearly; a bot that died loses the rest. */
function stepDummyHeals(w: GameWorld, c: CombatWorld): void {
  if (c.dummyHeals.length === 0) return;
  for (const h of c.dummyHeals) {
    const span = Math.max(1, h.endMs - h.startMs);
    const due = Math.min(h.amount, (h.amount * (Math.min(w.nowMs, h.endMs) - h.startMs)) / span) - h.given;
    if (due <= 0) continue;
    h.given += due;
    healDummy(h.dummy, due, h.energy);
  }
  c.dummyHeals = c.dummyHeals.filter((h) => w.nowMs < h.endMs && h.dummy.alive);
}

/** A hit on the local player by an item with a screen shake amount a: min(0.2 a, 15) px for a x 10 ms. */
function shakeFor(w: GameWorld, c: CombatWorld, item: Fields): void {
  const a = num(item.explosionScreenShakeAmount);
  if (a <= 0) return;
  const until = w.nowMs + a * 10;
  const amplitude = Math.min(0.2 * a, 15);
  // A shake already running keeps the stronger amplitude and the later end.
  const running = w.nowMs < c.shake.untilMs;
  c.shake = running ? { amplitude: Math.max(amplitude, c.shake.amplitude), untilMs: Math.max(until, c.shake.untilMs) } : { amplitude, untilMs: until };
}

/** After the camera follows the player: the shake's offset for this frame (none while spectating). Only the
 *  view moves, so the simulation's random source is left alone. */
export function shakeCamera(w: GameWorld, r: () => number = Math.random): void {
  const c = worlds.get(w);
  if (!c || w.config.spectator || w.nowMs >= c.shake.untilMs) return;
  w.camera.x += (r() * 2 - 1) * c.shake.amplitude;
  w.camera.y += (r() * 2 - 1) * c.shake.amplitude;
}

/** Full hit points and energy at the map spawn, with the warp invulnerability; the zone's events follow. */
function respawnOffline(w: GameWorld, c: CombatWorld): void {
  const p = w.player;
  p.alive = true;
  p.body = createBody(p.spawnX, p.spawnY);
  p.accumulator = 0;
  w.stats.hp = w.stats.maxHp;
  w.stats.energy = w.stats.maxEnergy;
  w.stats.warpInvulnUntil = w.nowMs + w.config.warpDamageIgnoreTime * 10;
  c.deadSinceMs = null;
  c.heals.length = 0;
  c.onRespawn();
}

function installPlayerCombat(w: GameWorld, c: CombatWorld): void {
  const prev = w.hooks.playerCombat;
  w.hooks.playerCombat = (world, dt, dtLong) => {
    prev(world, dt, dtLong);
    const p = w.player;
    const st = w.stats;
    if (p.alive) c.deadSinceMs = null;
    else {
      c.deadSinceMs ??= w.nowMs;
      // Connected, the zone brings the player back.
      if (!w.config.netConnected && !w.config.spectator && w.nowMs - c.deadSinceMs >= c.respawnDelayMs) respawnOffline(w, c);
    }
    if (!p.alive || w.config.spectator) {
      c.heals.length = 0;
      return;
    }
    const ms = dt * w.config.speed;
    if (!(ms > 0)) return;
    const v = w.vehicle;
    const rate = (num(v?.energyRate) + c.activeUtilities.reduce((sum, u) => sum + num(u.rechargeRate), 0)) / 1000;
    if (rate !== 0 && st.maxEnergy > 0) {
      const s = createCombatState(st.maxHp, st.maxEnergy);
      s.energy = st.energy;
      regenerateEnergy(s, rate, ms, w.nowMs > 0 && w.nowMs < p.body.tickAntiRecharge);
      st.energy = s.energy;
    }
    const health = c.terrainHealthRate[terrainUnder(w, p.body.x, p.body.y)] ?? 0;
    if (health !== 0 && !w.config.godMode) st.hp = Math.min(st.maxHp, st.hp + (health / 10000) * ms);
    for (const h of c.heals) {
      const span = Math.max(1, h.endMs - h.startMs);
      const due = Math.min(h.amount, (h.amount * (Math.min(w.nowMs, h.endMs) - h.startMs)) / span) - h.given;
      if (due <= 0) continue;
      h.given += due;
      if (h.energy) st.energy = Math.min(st.maxEnergy, st.energy + due);
      else st.hp = Math.min(st.maxHp, st.hp + due);
    }
    c.heals = c.heals.filter((h) => w.nowMs < h.endMs);
    if (st.hp <= 0) {
      st.hp = 0;
      w.hud.hp = 0;
      p.alive = false;
      const name = w.readAlias(w.nowMs) || "You";
      bookDeath(c.book, null, { name, side: "player", bounty: st.bounty, local: true }, w.nowMs);
      st.deaths = c.book.player.deaths;
      playerDied(w, c.leaveVehicle, c.pendingBlasts);
      if (w.config.netConnected && c.net) reportOwnDeath(w, c.net, undefined);
      else if (!w.config.netConnected) loseBountyOffline(w, c);
    }
  };
}
