// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createHitAudit, HIT_RING_SIZE } from "./hitAudit";

function audit() {
  const logs: string[] = [];
  const downloads: { name: string; text: string; mime: string }[] = [];
  let table: unknown = null;
  const a = createHitAudit({
    log: (t) => logs.push(t),
    table: (rows) => (table = rows),
    download: (name, text, mime) => downloads.push({ name, text, mime }),
    isoNow: () => "2026-12-17T23:59:01.250Z",
  });
  return { a, logs, downloads, table: () => table as unknown[] };
}

describe("hit ring", () => {
  it("confirms the latest open hit of the player and, with no drop, its open hits up to 100 ms before", () => {
    const { a } = audit();
    a.recordHit({ t: 800, pid: 5 });
    a.recordHit({ t: 950, pid: 5 });
    a.recordHit({ t: 1000, pid: 7 });
    a.recordHit({ t: 1020, pid: 5 });
    a.confirmHit(5, 30, 1100);
    expect(a.records().map((r) => [r.t, r.confirmed, r.confirmMs, r.hpDrop])).toEqual([
      [800, 0, undefined, undefined],
      [950, 1, 150, 0],
      [1000, 0, undefined, undefined],
      [1020, 1, 80, 30],
    ]);
    a.confirmHit(5, 10, 1200);
    expect(a.records()[0]).toMatchObject({ confirmed: 1, hpDrop: 10, confirmMs: 400 });
  });

  it("keeps the newest 600 records, saves them as lines of JSON and sums up hits", () => {
    const { a, logs, downloads, table } = audit();
    for (let i = 0; i < HIT_RING_SIZE + 5; i++) a.recordHit({ t: i, pid: 1, pktAge: 40, extrapPx: 6, distToMe: 300 });
    a.recordDeath(1, "Bob", 120, 700);
    a.confirmHit(1, 50, 700);
    expect(a.records()).toHaveLength(600);
    expect(a.records()[0].t).toBe(6);
    a.hitAudit("save");
    expect(downloads[0].name).toBe("hit-audit-2026-12-17T23-59-01-250Z.jsonl");
    expect(downloads[0].mime).toBe("application/x-ndjson");
    expect(downloads[0].text.split("\n")).toHaveLength(600);
    expect(JSON.parse(downloads[0].text.split("\n")[599])).toMatchObject({ kind: "death", target: "Bob", inboundEta: 120 });
    a.hitAudit(3);
    expect(logs).toEqual([
      "[hitAudit] saved 600 entries",
      "[hitAudit] 599 hits, 101 confirmed (17%), 498 phantom | phantom mean pktAge=40ms extrap=6px dist=300px",
    ]);
    expect(table()).toHaveLength(3);
    a.hitAudit();
    expect(table()).toHaveLength(40);
  });
});
