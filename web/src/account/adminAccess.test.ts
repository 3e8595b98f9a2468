import { describe, expect, it } from "vitest";
import { cfgNames, createAdminAccess, LEGACY_KEY_ENTRY, listZoneConfigs, onlineZones, parseJson } from "./adminAccess";
import { fakeAdminBackend } from "./testing/adminBackend";

describe("admin service key", () => {
  it("moves a key left in the page's storage into the key file and removes the entry", async () => {
    const backend = fakeAdminBackend();
    backend.storage.set(LEGACY_KEY_ENTRY, "  eyJold  ");
    const access = createAdminAccess(backend.deps);
    expect(await access.ensureAdminKey()).toBe(true);
    expect(access.getAdminKey()).toBe("eyJold");
    expect(backend.saved).toEqual(["eyJold"]);
    expect(backend.storage.has(LEGACY_KEY_ENTRY)).toBe(false);
  });

  it("keeps the old entry when the key file cannot be written, so the key is not lost", async () => {
    const backend = fakeAdminBackend();
    backend.storage.set(LEGACY_KEY_ENTRY, "eyJold");
    backend.state.failSave = true;
    const access = createAdminAccess(backend.deps);
    expect(await access.ensureAdminKey()).toBe(true);
    expect(backend.storage.get(LEGACY_KEY_ENTRY)).toBe("eyJold");
  });

  it("loads the key from the key file after a restart, and an empty key forgets it", async () => {
    const backend = fakeAdminBackend();
    expect(await createAdminAccess(backend.deps).ensureAdminKey()).toBe(false);
    backend.state.keyFile = " eyJstored \n";
    const access = createAdminAccess(backend.deps);
    expect(await access.ensureAdminKey()).toBe(true);
    expect(access.hasAdminKey()).toBe(true);
    await access.setAdminKey("   ");
    expect(access.hasAdminKey()).toBe(false);
    expect(backend.state.keyFile).toBe("");
  });

  it("sends every request through the proxy with the key headers before the caller's", async () => {
    const backend = fakeAdminBackend(() => ({ status: 409, body: '{"message":"conflict"}' }));
    const access = createAdminAccess(backend.deps);
    await access.setAdminKey("eyJkey");
    const answer = await access.adminFetch("https://hosted.test/rest/v1/x", { method: "POST", headers: { Prefer: "p" }, body: "{}" });
    expect(answer).toEqual({ ok: false, status: 409, text: '{"message":"conflict"}' });
    expect(parseJson(answer)).toEqual({ message: "conflict" });
    expect(parseJson({ text: "<html>" })).toBeNull();
    expect(backend.requests[0]).toEqual({
      via: "proxy",
      url: "https://hosted.test/rest/v1/x",
      method: "POST",
      headers: { apikey: "eyJkey", Authorization: "Bearer eyJkey", Prefer: "p" },
      body: "{}",
    });
  });
});

describe("admin table operations", () => {
  it("read as empty lists and write as failures whatever goes wrong", async () => {
    const cases: { status: number; body?: unknown }[] = [{ status: 401, body: "[]" }, { status: 200, body: "not json" }, { status: 200, body: { a: 1 } }];
    for (const c of cases) {
      const access = createAdminAccess(fakeAdminBackend(() => c).deps);
      expect(await access.listPermissions()).toEqual([]);
      expect(await access.listAdmins()).toEqual([]);
    }
    const broken = fakeAdminBackend();
    broken.deps.invoke = async () => {
      throw new Error("request failed: refused");
    };
    const access = createAdminAccess(broken.deps);
    expect(await access.listAlphaAccess()).toEqual([]);
    expect(await access.upsertAlphaAccess("a", true)).toBe(false);
  });

  it("address the tables with the documented queries", async () => {
    const backend = fakeAdminBackend(() => ({ status: 200, body: [] }));
    const access = createAdminAccess(backend.deps);
    await access.listPermissions();
    await access.listAlphaAccess();
    await access.listAdmins();
    await access.deleteAlphaAccess("Ann Lee&x");
    await access.deletePermission(7);
    await access.upsertAlphaAccess("  Ann ", false);
    expect(backend.requests.map((r) => `${r.method} ${r.url}`)).toEqual([
      "GET https://hosted.test/rest/v1/mvk2permissions?select=id,account_name,zone_cfg,mode&order=zone_cfg.asc,account_name.asc.nullsfirst",
      "GET https://hosted.test/rest/v1/alpha_access?select=account_name,enabled&order=account_name.asc",
      "GET https://hosted.test/rest/v1/mvk2admin?select=account_name,enabled&order=account_name.asc",
      "DELETE https://hosted.test/rest/v1/alpha_access?account_name=eq.Ann%20Lee%26x",
      "DELETE https://hosted.test/rest/v1/mvk2permissions?id=eq.7",
      "POST https://hosted.test/rest/v1/alpha_access",
    ]);
    expect(backend.requests[5].body).toBe('{"account_name":"Ann","enabled":false}');
    expect(backend.requests[5].headers.Prefer).toBe("resolution=merge-duplicates");
  });
});

describe("zones for the forms", () => {
  it("lists the install's .cfg files sorted without regard to case, and nothing without an install", async () => {
    expect(cfgNames(["b.CFG", "a.cfg", "notes.cfgx", "C.cfg"])).toEqual(["a.cfg", "b.CFG", "C.cfg"]);
    const invoke = (async () => ["Zeta.cfg", "alpha.cfg", "x.cfg.bak"]) as never;
    expect(await listZoneConfigs(invoke, async () => "/games/morvask")).toEqual(["alpha.cfg", "Zeta.cfg"]);
    expect(await listZoneConfigs(invoke, async () => "")).toEqual([]);
    expect(await listZoneConfigs((async () => Promise.reject(new Error("gone"))) as never, async () => "/x")).toEqual([]);
  });

  it("names the joined zones by their lower-cased file names", () => {
    expect(onlineZones(JSON.stringify({ "1.2.3.4:5000": "C:\\Games\\Arena.CFG", "h:1": "/z/duel.cfg", "h:2": "/y/duel.cfg" }))).toEqual([
      "arena.cfg",
      "duel.cfg",
    ]);
    expect(onlineZones("[1]")).toEqual([]);
    expect(onlineZones("{")).toEqual([]);
  });
});
