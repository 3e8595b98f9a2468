// A ring of the last 600 hits and deaths the local player dealt, for diagnosing hit registration:
// each hit is confirmed when the server's health drop for that player arrives.

export const HIT_RING_SIZE = 600;
const CONFIRM_SPREAD_MS = 100;

export interface HitRecord {
  t: number;
  kind: "hit" | "death";
  pid: number;
  target?: string;
  item?: number;
  px?: number;
  py?: number;
  tx?: number;
  ty?: number;
  pktAge?: number;
  extrapPx?: number;
  ping?: number;
  distToMe?: number;
  onScreen?: boolean;
  confirmed: 0 | 1;
  confirmMs?: number;
  hpDrop?: number;
  inboundEta?: number;
}

export interface HitAuditDeps {
  log(text: string): void;
  table(rows: unknown): void;
  download(name: string, text: string, mime: string): void;
  isoNow(): string;
}

export function createHitAudit(deps: HitAuditDeps) {
  const ring: HitRecord[] = [];
  const push = (r: HitRecord) => {
    ring.push(r);
    if (ring.length > HIT_RING_SIZE) ring.shift();
  };

  function recordHit(fields: Omit<HitRecord, "kind" | "confirmed"> & Partial<Pick<HitRecord, "confirmed">>): void {
    push({ ...fields, kind: "hit", confirmed: 0 });
  }

  function confirmHit(pid: number, hpDrop: number, now: number): void {
    let latest: HitRecord | undefined;
    for (let i = ring.length - 1; i >= 0; i--) {
      const r = ring[i];
      if (r.kind === "hit" && r.pid === pid && !r.confirmed) {
        latest = r;
        break;
      }
    }
    if (!latest) return;
    const confirm = (r: HitRecord, drop: number) => {
      r.confirmed = 1;
      r.confirmMs = Math.round(now - r.t);
      r.hpDrop = drop;
    };
    confirm(latest, hpDrop);
    for (const r of ring) {
      if (r !== latest && r.kind === "hit" && r.pid === pid && !r.confirmed && r.t >= latest.t - CONFIRM_SPREAD_MS && r.t <= latest.t) confirm(r, 0);
    }
  }

  function recordDeath(pid: number, target: string, inboundEta: number, now: number): void {
    push({ t: now, kind: "death", pid, target, inboundEta, confirmed: 0 });
  }

  function hitAudit(arg?: unknown): void {
    if (arg === "save") {
      const name = `hit-audit-${deps.isoNow().replace(/[:.]/g, "-")}.jsonl`;
      deps.download(name, ring.map((r) => JSON.stringify(r)).join("\n"), "application/x-ndjson");
      deps.log(`[hitAudit] saved ${ring.length} entries`);
      return;
    }
    const hits = ring.filter((r) => r.kind === "hit");
    const confirmed = hits.filter((r) => r.confirmed).length;
    const phantom = hits.filter((r) => !r.confirmed);
    const mean = (key: "pktAge" | "extrapPx" | "distToMe") =>
      phantom.length === 0 ? 0 : Math.round(phantom.reduce((sum, r) => sum + (r[key] ?? 0), 0) / phantom.length);
    const pct = hits.length === 0 ? 0 : Math.round((confirmed / hits.length) * 100);
    deps.log(
      `[hitAudit] ${hits.length} hits, ${confirmed} confirmed (${pct}%), ${phantom.length} phantom` +
        ` | phantom mean pktAge=${mean("pktAge")}ms extrap=${mean("extrapPx")}px dist=${mean("distToMe")}px`,
    );
    deps.table(ring.slice(-(typeof arg === "number" ? arg : 40)));
  }

  /** When the newest hit on `pid` was recorded, or null. */
  function lastHitAt(pid: number): number | null {
    for (let i = ring.length - 1; i >= 0; i--) if (ring[i].kind === "hit" && ring[i].pid === pid) return ring[i].t;
    return null;
  }

  return { recordHit, confirmHit, recordDeath, lastHitAt, hitAudit, records: () => ring as readonly HitRecord[] };
}

const pageHitAudit = createHitAudit({
  log: (t) => console.log(t),
  table: (rows) => console.table(rows),
  download(name, text, mime) {
    const url = URL.createObjectURL(new Blob([text], { type: mime }));
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 0);
  },
  isoNow: () => new Date().toISOString(),
});

export const { recordHit, confirmHit, recordDeath } = pageHitAudit;

/** What the fire pipeline writes into a hit ring. */
export type HitRing = Pick<ReturnType<typeof createHitAudit>, "recordHit" | "confirmHit" | "recordDeath" | "lastHitAt">;
/** The page's ring (read with `__hitAudit`). */
export const pageHitRing: HitRing = pageHitAudit;

/** Defines the page-wide `__hitAudit` debug function. */
export function exposeHitAudit(): void {
  Object.assign(globalThis, { __hitAudit: pageHitAudit.hitAudit });
}
