// Diagnostics of the fire pipeline: a per-item projectile trace switched on from the developer
// console, and a ring of the last fire-related actions that reports a shot of the wrong weapon.

/** The item whose projectiles are traced ("[ProjTrace]"): an item id, -1 for all, else off. */
export function projTraceOn(itemId: number): boolean {
  const want = (globalThis as { __projTrace?: unknown }).__projTrace;
  return typeof want === "number" && (want === -1 || want === itemId);
}

export function projTrace(itemId: number, what: string, x: number, y: number): void {
  if (projTraceOn(itemId)) console.log("[ProjTrace]", itemId, what, Math.round(x), Math.round(y));
}

export type FireActionKind = "key" | "select" | "trigger" | "shot" | "switch" | "reloadLock";

export interface FireAction {
  t: number;
  kind: FireActionKind;
  itemId: number;
  detail: string;
}

export const FIRE_TRACE_SIZE = 800;
const SLOT_KEY_WINDOW_MS = 1500;
const REPORT_EVERY_MS = 5000;
const PRINTED = 120;

export interface FireTrace {
  ring: FireAction[];
  next: number;
  count: number;
  lastReportMs: number;
}

export const createFireTrace = (): FireTrace => ({ ring: [], next: 0, count: 0, lastReportMs: -Infinity });

export function recordFireAction(tr: FireTrace, t: number, kind: FireActionKind, itemId: number, detail = ""): void {
  const slot = tr.ring[tr.next];
  if (slot) {
    slot.t = t;
    slot.kind = kind;
    slot.itemId = itemId;
    slot.detail = detail;
  } else {
    tr.ring[tr.next] = { t, kind, itemId, detail };
  }
  tr.next = (tr.next + 1) % FIRE_TRACE_SIZE;
  tr.count = Math.min(FIRE_TRACE_SIZE, tr.count + 1);
}

/** The last `n` actions, oldest first. */
export function lastFireActions(tr: FireTrace, n: number): FireAction[] {
  const out: FireAction[] = [];
  const k = Math.min(n, tr.count);
  for (let i = k; i >= 1; i--) out.push(tr.ring[(tr.next - i + FIRE_TRACE_SIZE) % FIRE_TRACE_SIZE]);
  return out;
}

/**
 * Records a shot; when the last slot key (within 1.5 s, with no later selection) resolved to
 * another item, reports "[FIRETRACE] WRONG-WEAPON FIRE" at most once per 5 s. Returns whether it did.
 */
export function recordShot(tr: FireTrace, t: number, itemId: number): boolean {
  recordFireAction(tr, t, "shot", itemId);
  for (const a of lastFireActions(tr, tr.count).reverse()) {
    if (a.kind === "select") return false;
    if (a.kind !== "key") continue;
    if (t - a.t > SLOT_KEY_WINDOW_MS || a.itemId === itemId) return false;
    if (t - tr.lastReportMs < REPORT_EVERY_MS) return false;
    tr.lastReportMs = t;
    console.warn("[FIRETRACE] WRONG-WEAPON FIRE: shot item", itemId, "but the slot key resolved to", a.itemId);
    for (const x of lastFireActions(tr, PRINTED)) console.warn("[FIRETRACE]", x.t, x.kind, x.itemId, x.detail);
    return true;
  }
  return false;
}
