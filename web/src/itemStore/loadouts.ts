// Per-zone loadouts: per class, the items the player wants bought again every life. Applying
// one (connected only) asks the server for what is missing; 2500 ms later whatever is still
// short is reported with a guess at why.
import type { Item } from "../formats/itm";
import { isRecord, readStored, writeStored } from "../stores/persisted";
import type { ShopSend } from "./buying";

export interface LoadoutItem {
  id: number;
  qty: number;
}

export interface Loadout {
  name: string;
  items: LoadoutItem[];
  autoApply: boolean;
}

export type Loadouts = Record<string, Loadout>;

export const LOADOUT_REPORT_DELAY_MS = 2500;
export const REBUY_MIN_GAP_MS = 3000;
export const REBUY_DELAY_MS = 1200;

export const zoneKeyOf = (zone: string) => (zone.trim() || "global").toLowerCase();
export const loadoutsKey = (zone: string) => "loadouts:" + zoneKeyOf(zone);
/** The loadout key of a class: its lower-cased name, or "default" without a class. */
export const classKeyOf = (className: string | null | undefined) => (className ?? "").trim().toLowerCase() || "default";

const whole = (v: unknown) => (typeof v === "number" && Number.isInteger(v) ? v : undefined);

function loadoutOf(classKey: string, v: unknown): Loadout | undefined {
  if (!isRecord(v)) return undefined;
  const items = Array.isArray(v.items)
    ? v.items.flatMap((e) => {
        const id = isRecord(e) ? whole(e.id) : undefined;
        const qty = isRecord(e) ? whole(e.qty) : undefined;
        return id !== undefined && qty !== undefined && qty >= 1 ? [{ id, qty }] : [];
      })
    : [];
  return {
    name: typeof v.name === "string" && v.name.trim() ? v.name : `${classKey} loadout`,
    items,
    autoApply: typeof v.autoApply === "boolean" ? v.autoApply : true,
  };
}

export function readLoadouts(zone: string): Loadouts {
  const stored = readStored(loadoutsKey(zone));
  const out: Loadouts = {};
  if (!isRecord(stored)) return out;
  for (const [key, value] of Object.entries(stored)) {
    const loadout = loadoutOf(key, value);
    if (loadout) out[key] = loadout;
  }
  return out;
}

export function writeLoadouts(zone: string, loadouts: Loadouts): boolean {
  return writeStored(loadoutsKey(zone), loadouts);
}

export const emptyLoadout = (classKey: string): Loadout => ({ name: `${classKey} loadout`, items: [], autoApply: true });

export interface ApplyPlan {
  sends: ShopSend[];
  /** Names of items the zone does not sell (buy price 0 or less, or unknown). */
  skipped: string[];
  message: string;
}

const price = (item: Item | undefined) => Number(item?.buyPrice ?? 0) || 0;
const nameOf = (id: number, items: ReadonlyMap<number, Item>) => items.get(id)?.name ?? `Item #${id}`;

/** What applying a loadout asks for: one request per item still missing, skipping what is not sold here. */
export function planApply(loadout: Loadout, how: string, held: (id: number) => number, items: ReadonlyMap<number, Item>): ApplyPlan {
  const sends: ShopSend[] = [];
  const skipped: string[] = [];
  for (const want of loadout.items) {
    const missing = want.qty - held(want.id);
    if (missing <= 0) continue;
    if (price(items.get(want.id)) <= 0) skipped.push(nameOf(want.id, items));
    else sends.push({ itemId: want.id, quantity: missing });
  }
  const skippedText = skipped.length ? ` (skipped, not sold here: ${skipped.join(", ")})` : "";
  let message: string;
  if (sends.length === 0 && skipped.length === 0) message = `Loadout "${loadout.name}" already satisfied`;
  else if (sends.length === 0) message = `Loadout "${loadout.name}" ${how}: nothing to buy${skippedText}`;
  else {
    const n = sends.length;
    message = `Loadout "${loadout.name}" ${how}: buying ${n} item${n === 1 ? "" : "s"} — the server arbitrates each buy${skippedText}`;
  }
  return { sends, skipped, message };
}

/** The report of requested items still short after the wait; undefined when all arrived. */
export function notGrantedReport(plan: ApplyPlan, wanted: ReadonlyMap<number, number>, held: (id: number) => number, items: ReadonlyMap<number, Item>, cash: number): string | undefined {
  const short: string[] = [];
  let cost = 0;
  for (const send of plan.sends) {
    const missing = (wanted.get(send.itemId) ?? 0) - held(send.itemId);
    if (missing <= 0) continue;
    const itemCost = price(items.get(send.itemId)) * missing;
    cost += itemCost;
    short.push(`${nameOf(send.itemId, items)} ($${itemCost})`);
  }
  if (short.length === 0) return undefined;
  const why = cost > cash ? ` — you're ~$${cost - cash} short` : " — denied by the server (cash or skill)";
  return `!Loadout NOT granted: ${short.join(", ")}${why}`;
}

/** A loadout made from this life's buys, or the reason there is none. */
export function loadoutFromBuys(current: Loadout, bought: readonly ShopSend[]): Loadout | string {
  if (bought.length === 0) return "Nothing bought this life yet — buy your kit, then save";
  return { ...current, items: bought.map((b) => ({ id: b.itemId, qty: b.quantity })) };
}

export const savedMessage = (loadout: Loadout, className: string) =>
  `Saved "${loadout.name}" (${loadout.items.length} items) for ${className} in this zone`;

export interface RebuyClock {
  now(): number;
  setTimer(fn: () => void, ms: number): unknown;
}

/** After each respawn, an automatic loadout is applied 1200 ms later unless one ran in the last 3000 ms. */
export class RespawnRebuy {
  private lastAuto = -Infinity;
  private pending = false;
  constructor(
    private clock: RebuyClock,
    private apply: (how: string) => void,
  ) {}

  respawned(loadout: Loadout | undefined): boolean {
    if (!loadout?.autoApply || loadout.items.length === 0 || this.pending) return false;
    if (this.clock.now() - this.lastAuto < REBUY_MIN_GAP_MS) return false;
    this.pending = true;
    this.clock.setTimer(() => {
      this.pending = false;
      this.lastAuto = this.clock.now();
      this.apply("auto (respawn)");
    }, REBUY_DELAY_MS);
    return true;
  }
}
