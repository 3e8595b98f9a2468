import { describe, expect, it } from "vitest";
import { createAdminAccess } from "./adminAccess";
import {
  activityCounters,
  deletePermissionRule,
  editorZones,
  formatDuration,
  formatRelative,
  grantAccess,
  moveFeedbackCard,
  readDefaultPermissions,
  savePermission,
  withDefaultPermission,
  zoneLabel,
} from "./adminDashboard";
import { fakeAdminBackend } from "./testing/adminBackend";

const NOW = Date.parse("2026-05-03T12:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();

describe("activity figures", () => {
  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1m"],
    [3599, "59m"],
    [3600, "1h"],
    [3660, "1h 1m"],
    [7500, "2h 5m"],
  ])("a duration of %ss reads %s", (seconds, text) => expect(formatDuration(seconds)).toBe(text));

  it.each([
    [59_000, "just now"],
    [60_000, "1m ago"],
    [3_599_000, "59m ago"],
    [3_600_000, "1h ago"],
    [86_399_000, "23h ago"],
    [86_400_000, "1d ago"],
    [9 * 86_400_000, "9d ago"],
  ])("%sms ago reads %s", (ms, text) => expect(formatRelative(ago(ms), NOW)).toBe(text));

  it("counts sessions still open or started within five minutes, this week's players and whole hours", () => {
    const profile = (seen: number, seconds: number) => ({
      account_name: "a", last_alias: null, last_version: null, total_play_seconds: seconds, last_seen: ago(seen), first_seen: null,
    });
    const session = (started: number, ended: boolean) => ({
      id: 1, account_name: "a", alias: null, client_version: null, duration_seconds: 0, started_at: ago(started), ended_at: ended ? ago(0) : null,
    });
    expect(
      activityCounters(
        [profile(1000, 3000), profile(6 * 86_400_000, 3000), profile(8 * 86_400_000, 1500)],
        [session(10 * 3600_000, false), session(299_000, true), session(301_000, true)],
        NOW,
      ),
    ).toEqual({ activeNow: 2, thisWeek: 2, totalPlayers: 3, totalHours: 2 });
  });
});

describe("granting alpha access", () => {
  it("applies the default rules and counts only those the service took", async () => {
    const backend = fakeAdminBackend((r) => ({ status: r.url.endsWith("mvk2permissions") && r.body?.includes("duel") ? 500 : 201 }));
    const access = createAdminAccess(backend.deps);
    let cleared = 0;
    const lines: string[] = [];
    const rules = [
      { zone_cfg: "arena.cfg", mode: "all" as const },
      { zone_cfg: "duel.cfg", mode: "spectator" as const },
    ];
    expect(await grantAccess(access, " a ", rules, () => cleared++, (l) => lines.push(l))).toBe("Added a + 1 default permission");
    expect(lines).toEqual(["Added a, applying 2 default permissions..."]);
    expect(cleared).toBe(1);
    expect(backend.requests.map((r) => r.body)).toEqual([
      '{"account_name":"a","enabled":true}',
      '{"account_name":"a","zone_cfg":"arena.cfg","mode":"all"}',
      '{"account_name":"a","zone_cfg":"duel.cfg","mode":"spectator"}',
    ]);
  });

  it.each([
    ["", [], 201, "Account name required"],
    ["b", [], 201, "Added b"],
    ["b", [{ zone_cfg: "*", mode: "all" as const }], 201, "Added b + 1 default permission"],
    ["b", [{ zone_cfg: "*", mode: "all" as const }, { zone_cfg: "x.cfg", mode: "all" as const }], 201, "Added b + 2 default permissions"],
    ["b", [], 403, "Failed to add"],
  ])("granting %j with %j rules (status %i) reads %s", async (name, rules, status, line) => {
    const access = createAdminAccess(fakeAdminBackend(() => ({ status })).deps);
    expect(await grantAccess(access, name, rules, () => {})).toBe(line);
  });

  it("keeps one default rule per zone, lower-cased, and reads unreadable storage as none", () => {
    let rules = withDefaultPermission([], " Arena.CFG ", "all");
    rules = withDefaultPermission(rules, "arena.cfg", "disabled");
    rules = withDefaultPermission(rules, "*", "spectator");
    expect(rules).toEqual([
      { zone_cfg: "arena.cfg", mode: "disabled" },
      { zone_cfg: "*", mode: "spectator" },
    ]);
    expect(readDefaultPermissions({ getItem: () => "{oops" })).toEqual([]);
    expect(readDefaultPermissions({ getItem: () => '[{"zone_cfg":"a.cfg","mode":"all"},{"zone_cfg":1}]' })).toEqual([{ zone_cfg: "a.cfg", mode: "all" }]);
  });
});

describe("zone permissions", () => {
  it('saves "Arena.CFG" as "arena.cfg" with merge-duplicates and clears the cache', async () => {
    const backend = fakeAdminBackend(() => ({ status: 201 }));
    const access = createAdminAccess(backend.deps);
    let cleared = 0;
    expect(await savePermission(access, "  ", " Arena.CFG ", "spectator", () => cleared++)).toEqual({
      ok: true,
      line: "Saved: all users → arena.cfg = spectator",
    });
    const [request] = backend.requests;
    expect(request.method).toBe("POST");
    expect(request.url).toBe("https://hosted.test/rest/v1/mvk2permissions");
    expect(request.headers["Prefer"]).toBe("resolution=merge-duplicates");
    expect(request.headers["Content-Type"]).toBe("application/json");
    expect(JSON.parse(request.body!)).toEqual({ account_name: null, zone_cfg: "arena.cfg", mode: "spectator" });
    expect(cleared).toBe(1);
  });

  it("refuses a blank zone and reports failed writes without clearing the cache", async () => {
    const access = createAdminAccess(fakeAdminBackend(() => ({ status: 401 })).deps);
    let cleared = 0;
    expect((await savePermission(access, "a", " ", "all", () => cleared++)).line).toBe("Zone cfg is required");
    expect((await savePermission(access, "a", "x.cfg", "all", () => cleared++)).line).toBe("Failed to save");
    expect((await deletePermissionRule(access, 3, () => cleared++)).line).toBe("Failed to delete");
    expect(cleared).toBe(0);
  });

  it("lists the editor's zones with every zone first", () => {
    expect(editorZones(["Zeta.cfg", "alpha.cfg"], ["*", "beta.cfg", "ALPHA.cfg"])).toEqual(["*", "alpha.cfg", "beta.cfg", "zeta.cfg"]);
    expect(zoneLabel("*")).toBe("* (all)");
    expect(zoneLabel("arena.cfg")).toBe("arena");
  });
});

describe("feedback board", () => {
  it("moves a card with its new status and the time of the change", async () => {
    const backend = fakeAdminBackend(() => ({ status: 204 }));
    const access = createAdminAccess(backend.deps);
    expect(await moveFeedbackCard(access, 12, "in_progress", () => new Date(NOW))).toBe(true);
    expect(backend.requests[0]).toMatchObject({
      method: "PATCH",
      url: "https://hosted.test/rest/v1/feedback?id=eq.12",
      body: JSON.stringify({ status: "in_progress", updated_at: "2026-05-03T12:00:00.000Z" }),
    });
    const refused = createAdminAccess(fakeAdminBackend(() => ({ status: 401 })).deps);
    expect(await moveFeedbackCard(refused, 12, "closed", () => new Date(NOW))).toBe(false);
  });
});
