// The use part of a bot's decision carried out: portals, warp and other item use, ground pickups
// and drops, utility toggles and shop buys. Each action waits for a spawned, confirmed bot and a
// healthy reliable channel, keeps its own spacing, and a refused use is a logged reason, never
// an exception.
import { ItemType, WarpMode, type Item } from "../formats/itm";
import { terrainEnergyCost } from "../game/localWeapon";
import { warpDisruptor, type WarpActor } from "../game/world/warps";
import type { SimLevel } from "../game/terrain";
import type { BodyClient } from "./bodyClient";
import type { BodyState } from "./bodyState";
import type { BotClass } from "./botLoadout";
import type { ZoneShared } from "./botZoneCopy";
import type { Intent } from "./brainSeam";
import { terrainUnder } from "./shotChoice";
import type { GroundItem, WorldModel, WorldPlayer } from "./worldModel";

const WARP_GAP_MS = 600;
const PORTAL_REPEAT_MS = 700;
const PICKUP_GAP_MS = 300;
const DROP_GAP_MS = 300;
const BUY_GAP_MS = 500;
/** A player heard from within this long counts as present. */
const LIVE_SEEN_MS = 4000;

export interface ActionClock {
  warpMs: number;
  portalMs: number;
  portalId: number;
  pickupMs: number;
  dropMs: number;
  buyMs: number;
  /** The charge item being wound up and since when. */
  chargeItemId: number;
  chargeSinceMs: number;
  lastRefusal: string;
}

export const createActionClock = (): ActionClock => ({
  warpMs: -Infinity,
  portalMs: -Infinity,
  portalId: 0,
  pickupMs: -Infinity,
  dropMs: -Infinity,
  buyMs: -Infinity,
  chargeItemId: 0,
  chargeSinceMs: 0,
  lastRefusal: "",
});

export interface UseMoment {
  nowMs: number;
  /** Spawned and confirmed. */
  ready: boolean;
  healthy: boolean;
  selfId: number;
  team: number;
  /** The last sent position (flushed before a use) and direction. */
  x: number;
  y: number;
  direction: number;
  energy: number;
  maxEnergy: number;
  terrain: number;
  moving: boolean;
  antiFire: boolean;
  antiWarpUntilMs: number;
  items: ReadonlyMap<number, Item>;
  /** Held, or part of the vehicle. */
  owned(itemId: number): boolean;
  players: Iterable<WorldPlayer>;
  ground: ReadonlyMap<number, GroundItem>;
}

export interface UseSink {
  flush(): void;
  sendPlayerPortal(portalId: number): void;
  sendPlayerUseItem(itemId: number, x: number, y: number, direction: number, target: number): void;
  sendPlayerPickup(dropId: number, quantity: number): void;
  sendPlayerDrop(itemId: number, quantity: number, x: number, y: number): void;
  sendShop(itemId: number, quantity: number): void;
  spendEnergy(amount: number): void;
  useAmmo(itemId: number, quantity: number): void;
  toggleUtility(itemId: number): void;
  log(text: string): void;
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const live = (p: WorldPlayer, nowMs: number) => p.health > 0 && p.seenAtMs > 0 && nowMs - p.seenAtMs <= LIVE_SEEN_MS;

const TARGETED = new Map<number, "team" | "anyone">([
  [WarpMode.WarpTeam, "team"],
  [WarpMode.SummonTeam, "team"],
  [WarpMode.WarpAnyone, "anyone"],
  [WarpMode.SummonAnyone, "anyone"],
]);
const SUMMONS = new Set<number>([WarpMode.SummonTeam, WarpMode.SummonAnyone]);

function warpRefusal(item: Item, targetId: number | undefined, clock: ActionClock, m: UseMoment): { reason: string } | { target: number } {
  if (m.nowMs < m.antiWarpUntilMs) return { reason: "anti-warp (server)" };
  if (m.nowMs - clock.warpMs < WARP_GAP_MS) return { reason: "throttled" };
  if (item.itemType !== ItemType.Warp) return { reason: "not a warp item" };
  const mode = num(item.warpMode);
  const needs = TARGETED.get(mode);
  let target: WorldPlayer | undefined;
  if (needs) {
    target = [...m.players].find((p) => p.id === targetId);
    if (!target || target.id === m.selfId || !live(target, m.nowMs)) return { reason: "no live target" };
    if (needs === "team" && target.team !== m.team) return { reason: "target is not a team mate" };
  }
  const at = SUMMONS.has(mode) && target ? target : { x: m.x, y: m.y };
  const actors: WarpActor[] = [...m.players]
    .filter((p) => p.id !== m.selfId)
    .map((p) => ({
      name: p.alias,
      x: p.x,
      y: p.y,
      alive: live(p, m.nowMs),
      enemy: p.team !== m.team,
      utilities: p.equip.map((id) => m.items.get(id)).filter((u): u is Item => u !== undefined),
    }));
  const disruptor = warpDisruptor(at.x, at.y, actors);
  if (disruptor) return { reason: `anti-warp by ${disruptor}` };
  return { target: target?.id ?? 0 };
}

/** Why the item may not be used now, or the target to send; winding up a charge item counts as a refusal. */
export function itemUseRefusal(itemId: number, targetId: number | undefined, warp: boolean, clock: ActionClock, m: UseMoment): { reason: string } | { target: number } {
  if (!m.ready) return { reason: "not spawned" };
  const item = m.items.get(itemId);
  if (!item) return { reason: `item ${itemId} unknown` };
  let target = 0;
  if (warp) {
    const checked = warpRefusal(item, targetId, clock, m);
    if ("reason" in checked) return checked;
    target = checked.target;
  }
  if (m.antiFire) return { reason: "anti-fire" };
  if (!m.owned(itemId)) return { reason: "not owned" };
  const prefireMs = num(item.prefireDelay) * 10;
  if (prefireMs > 0) {
    if (m.moving) {
      clock.chargeItemId = 0;
      return { reason: "must be still (charge item)" };
    }
    if (clock.chargeItemId !== itemId) [clock.chargeItemId, clock.chargeSinceMs] = [itemId, m.nowMs];
    const wound = m.nowMs - clock.chargeSinceMs;
    if (wound < prefireMs) return { reason: `winding up (${Math.round(wound)}/${prefireMs}ms)` };
  }
  const costs = Array.isArray(item.energyCostTerrain) ? (item.energyCostTerrain as unknown[]) : [];
  const entry = num(costs[m.terrain]);
  if (entry !== 0) {
    const cost = terrainEnergyCost(entry, m);
    if (cost === null) return { reason: `can't use on terrain ${m.terrain} (energyCostTerrain=-1)` };
    if (m.energy < cost) return { reason: `low energy (${Math.floor(m.energy)} < ${Math.ceil(cost)}) on terrain ${m.terrain}` };
  }
  return { target };
}

function useItem(itemId: number, targetId: number | undefined, warp: boolean, clock: ActionClock, m: UseMoment, sink: UseSink): void {
  const checked = itemUseRefusal(itemId, targetId, warp, clock, m);
  if ("reason" in checked) {
    const line = `use of item ${itemId} refused: ${checked.reason}`;
    if (line !== clock.lastRefusal && !checked.reason.startsWith("winding up")) sink.log(line);
    clock.lastRefusal = line;
    return;
  }
  clock.lastRefusal = "";
  clock.chargeItemId = 0;
  const item = m.items.get(itemId)!;
  sink.flush();
  sink.sendPlayerUseItem(itemId, m.x, m.y, m.direction, checked.target);
  const entry = num((item.energyCostTerrain as unknown[] | undefined)?.[m.terrain]);
  const cost = entry === 0 ? 0 : (terrainEnergyCost(entry, m) ?? 0);
  if (cost > 0) sink.spendEnergy(cost);
  const ammo = num(item.useAmmoID) || num(item.ammoID);
  if (ammo > 0) sink.useAmmo(ammo, Math.max(1, num(item.ammoUsedPerShot)));
  if (warp) clock.warpMs = m.nowMs;
}

/**
 * Carries out the intent's use channel. Answers whether the bot must hold still this decision
 * (it is winding up a charge item).
 */
export function carryOutUse(intent: Intent, clock: ActionClock, m: UseMoment, sink: UseSink): boolean {
  if (!m.ready || !m.healthy) return false;
  const t = m.nowMs;
  if (intent.usePortal !== undefined && !(intent.usePortal === clock.portalId && t - clock.portalMs < PORTAL_REPEAT_MS)) {
    sink.flush();
    for (const id of [intent.usePortal, ...(intent.usePortalAlso ?? [])]) sink.sendPlayerPortal(id);
    [clock.portalId, clock.portalMs] = [intent.usePortal, t];
  }
  if (intent.useWarpItem) useItem(intent.useWarpItem.itemId, intent.useWarpItem.targetPlayerId, true, clock, m, sink);
  if (intent.useItem !== undefined) useItem(intent.useItem, undefined, false, clock, m, sink);
  if (intent.pickupItem !== undefined && t - clock.pickupMs >= PICKUP_GAP_MS) {
    const drop = m.ground.get(intent.pickupItem);
    if (drop && drop.quantity > 0) {
      sink.flush();
      sink.sendPlayerPickup(drop.dropId, drop.quantity);
      clock.pickupMs = t;
    }
  }
  if (intent.dropItem && intent.dropItem.quantity > 0 && t - clock.dropMs >= DROP_GAP_MS) {
    sink.flush();
    sink.sendPlayerDrop(intent.dropItem.itemId, intent.dropItem.quantity, m.x, m.y);
    clock.dropMs = t;
  }
  if (intent.toggleUtility !== undefined && m.items.get(intent.toggleUtility)?.itemType === ItemType.Utility && m.owned(intent.toggleUtility)) {
    sink.toggleUtility(intent.toggleUtility);
  }
  if (intent.buy && intent.buy.length > 0 && t - clock.buyMs >= BUY_GAP_MS) {
    for (const b of intent.buy) if (b.quantity !== 0) sink.sendShop(b.itemId, b.quantity);
    clock.buyMs = t;
  }
  const usesCharge = [intent.useItem, intent.useWarpItem?.itemId].some((id) => id !== undefined && num(m.items.get(id)?.prefireDelay) > 0);
  return usesCharge;
}

/** The parts of a bot body the use channel reads and changes. */
export interface UseBody {
  state: Pick<BodyState, "phase" | "confirmed" | "playerId" | "team" | "x" | "y" | "energy" | "maxEnergy" | "inventoryHeld" | "antiWarpUntilMs">;
  world: WorldModel;
  client: Pick<BodyClient, "sendPlayerPortal" | "sendPlayerUseItem" | "sendPlayerPickup" | "sendPlayerDrop" | "sendShop">;
  cls: BotClass;
  zone: ZoneShared;
  level: SimLevel | null;
  vehicle: Record<string, unknown> | null;
  direction: number;
  antiFire: boolean;
  healthy: boolean;
  flush(): void;
  log(text: string): void;
}

/** Carries out the use channel for a bot body; answers whether it must hold still (see `carryOutUse`). */
export function carryOutBodyUse(intent: Intent, clock: ActionClock, nowMs: number, b: UseBody): boolean {
  const s = b.state;
  const vehicleItems = new Set(((b.vehicle?.inventoryItems as number[] | undefined) ?? []).filter((id) => id > 0));
  const moment: UseMoment = {
    nowMs,
    ready: s.phase === "spawned" && s.confirmed,
    healthy: b.healthy,
    selfId: s.playerId,
    team: s.team,
    ...{ x: s.x, y: s.y, direction: b.direction, energy: s.energy, maxEnergy: s.maxEnergy },
    terrain: b.level ? Math.max(0, terrainUnder(b.level, s.x, s.y)) : 0,
    moving: !!(intent.forward || intent.backward || intent.strafeLeft || intent.strafeRight),
    antiFire: b.antiFire,
    antiWarpUntilMs: s.antiWarpUntilMs,
    items: b.zone.zone.items,
    owned: (id) => (s.inventoryHeld.get(id) ?? 0) > 0 || vehicleItems.has(id),
    players: b.world.players.values(),
    ground: new Map([...b.world.items.values()].map((g) => [g.dropId, g])),
  };
  const active = b.cls.activeUtilities;
  return carryOutUse(intent, clock, moment, {
    flush: b.flush,
    sendPlayerPortal: (id) => b.client.sendPlayerPortal(id),
    sendPlayerUseItem: (...args) => b.client.sendPlayerUseItem(...args),
    sendPlayerPickup: (dropId, quantity) => b.client.sendPlayerPickup(dropId, quantity),
    sendPlayerDrop: (...args) => b.client.sendPlayerDrop(...args),
    sendShop: (itemId, quantity) => b.client.sendShop(itemId, quantity),
    spendEnergy: (amount) => (s.energy = Math.max(0, s.energy - amount)),
    useAmmo: (itemId, quantity) => s.inventoryHeld.set(itemId, Math.max(0, (s.inventoryHeld.get(itemId) ?? 0) - quantity)),
    toggleUtility: (id) => (b.cls.activeUtilities = active.includes(id) ? active.filter((u) => u !== id) : [...active, id]),
    log: b.log,
  });
}
