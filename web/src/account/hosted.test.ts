import { describe, expect, it, vi } from "vitest";
import {
  checkAlphaAccess,
  createPermissionLookup,
  createThumbnailService,
  feedbackQuery,
  feedbackRow,
  restInsert,
  restSelect,
  upvoteFeedback,
  validateFeedback,
  type FeedbackEntry,
  type HostedClient,
} from "./hosted";

type Reply = { status: number; body?: unknown } | Error;

function client(reply: (url: string, init?: RequestInit) => Reply) {
  let now = 0;
  const requests: { url: string; init?: RequestInit }[] = [];
  const c: HostedClient = {
    config: async () => ({ url: "http://127.0.0.1:9/", publishableKey: "pk-test" }),
    fetch: async (url, init) => {
      requests.push({ url, init });
      const r = reply(url, init);
      if (r instanceof Error) throw r;
      return new Response(r.body === undefined ? null : JSON.stringify(r.body), { status: r.status });
    },
    now: () => now,
  };
  return { c, requests, advance: (ms: number) => (now += ms) };
}

describe("REST client", () => {
  it("sends the key headers and reads first rows; failures give none or empty", async () => {
    const { c, requests } = client(() => ({ status: 201, body: [{ id: 7 }] }));
    expect(await restInsert(c, "feedback", { a: 1 })).toEqual({ id: 7 });
    const headers = requests[0].init!.headers as Record<string, string>;
    expect(requests[0].url).toBe("http://127.0.0.1:9/rest/v1/feedback");
    expect(headers).toMatchObject({ apikey: "pk-test", Authorization: "Bearer pk-test", Prefer: "return=representation" });
    const failing = client(() => ({ status: 500 })).c;
    expect(await restInsert(failing, "feedback", {})).toBeNull();
    expect(await restSelect(failing, "feedback", "x")).toEqual([]);
    expect(await restSelect(client(() => new Error("down")).c, "feedback", "x")).toEqual([]);
  });
});

describe("alpha access", () => {
  it.each<[string, Reply, { allowed: boolean; reason?: string }]>([
    ["first row decides", { status: 200, body: [{ account_name: "pilot", enabled: false }, { account_name: "Pilot", enabled: true }] }, { allowed: false, reason: "Alpha access is currently disabled for this account." }],
    ["no row", { status: 200, body: [] }, { allowed: false, reason: "Alpha access has not been granted for this account." }],
    ["enabled", { status: 200, body: [{ account_name: "PILOT", enabled: true }] }, { allowed: true }],
    ["status fails open", { status: 503 }, { allowed: true }],
    ["unreachable fails open", new Error("offline"), { allowed: true }],
  ])("%s", async (_, reply, expected) => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(await checkAlphaAccess(client(() => reply).c, " Pilot ")).toEqual(expected);
  });

  it("an empty name is refused without a request; a hostile name cannot reshape the query", async () => {
    const { c, requests } = client(() => ({ status: 200, body: [{ account_name: "x*", enabled: true }] }));
    expect(await checkAlphaAccess(c, "   ")).toEqual({ allowed: false, reason: "No account name provided." });
    expect(requests).toHaveLength(0);
    // a wildcard name matches no other account, even if the service returned one
    expect((await checkAlphaAccess(c, "x%")).allowed).toBe(false);
    await checkAlphaAccess(c, 'a*",enabled.eq.true)&select=*&x=');
    const query = requests.at(-1)!.url.split("?")[1];
    expect(query.split("&")).toHaveLength(2);
    expect(query.split("&")[0].slice("account_name=ilike.".length)).not.toMatch(/[*(),"]/);
    expect(decodeURIComponent(query.split("&")[0])).toBe('account_name=ilike."a\\\\*\\",enabled.eq.true)&select=\\\\*&x="');
  });
});

describe("zone permissions", () => {
  const rows = [
    { account_name: "Pilot", zone_cfg: "*", mode: "spectator" },
    { account_name: null, zone_cfg: "twin.cfg", mode: " Disabled " },
    { account_name: null, zone_cfg: "*", mode: "weird" },
  ];

  it("orders the rows, gives the reason, then answers 30 s from the cache without one", async () => {
    const { c, requests, advance } = client(() => ({ status: 200, body: rows }));
    const lookup = createPermissionLookup(c);
    expect(await lookup.get("pilot", " Twin.CFG ")).toEqual({ mode: "disabled", reason: 'Zone " Twin.CFG " is currently restricted.' });
    expect(await lookup.get("PILOT", "other.cfg")).toEqual({ mode: "spectator", reason: 'Zone "other.cfg" is spectator-only.' });
    expect(await lookup.get("someone", "other.cfg")).toEqual({ mode: "all" });
    expect(requests).toHaveLength(3);
    advance(29999);
    expect(await lookup.get("Pilot", "twin.cfg")).toEqual({ mode: "disabled" });
    expect(requests).toHaveLength(3);
    advance(1);
    await lookup.get("Pilot", "twin.cfg");
    expect(requests).toHaveLength(4);
    lookup.clear();
    await lookup.get("someone", "other.cfg");
    expect(requests).toHaveLength(5);
    expect(decodeURIComponent(requests[0].url.split("?")[1])).toBe(
      'and=(or(account_name.eq."pilot",account_name.is.null),or(zone_cfg.eq."twin.cfg",zone_cfg.eq.*))&select=account_name,zone_cfg,mode',
    );
  });

  it("fails open without caching; empty names need no request", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let reply: Reply = { status: 500 };
    const { c, requests } = client(() => reply);
    const lookup = createPermissionLookup(c);
    expect(await lookup.get("a", "z.cfg")).toEqual({ mode: "all" });
    reply = new Error("net");
    expect(await lookup.get("a", "z.cfg")).toEqual({ mode: "all" });
    reply = { status: 200, body: [{ account_name: "a", zone_cfg: "z.cfg", mode: "disabled" }] };
    expect((await lookup.get("a", "z.cfg")).mode).toBe("disabled");
    expect(requests).toHaveLength(3);
    expect(await lookup.get("", "z.cfg")).toEqual({ mode: "all" });
    expect(requests).toHaveLength(3);
  });
});

describe("zone thumbnails", () => {
  const manifest = {
    thumbnails: {
      ks10_2: { file: "ks10_2-render.jpg", physicsFile: "ks10_2-physics.JPEG" },
      phys: { physicsFile: "phys-physics.jpg" },
      evil: { file: "../secret-render.jpg" },
      evil2: { file: "https:%2F%2Fx/a-render.jpg" },
    },
    nameMap: { "CTF - Twin Peaks": "ks10_2" },
    version: 3,
  };
  const images = {
    objectUrl: () => "blob:1",
    decode: async () => ({ width: 8, height: 4 }),
    base64: async () => "QUJD",
  };

  it("shares one manifest fetch, refuses unsafe names and downloads only named files", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { c, requests } = client((url) => (url.includes("manifest.json") ? { status: 200, body: manifest } : { status: 200, body: "jpeg" }));
    const stored: string[] = [];
    const service = createThumbnailService(c, { get: async () => null, put: async (key) => void stored.push(key) }, images);
    const [a, b] = await Promise.all([service.fetchThumbnailManifest(), service.fetchThumbnailManifest()]);
    expect(a).toBe(b);
    expect(a!.thumbnails.evil).toEqual({});
    expect(a!.thumbnails.phys).toEqual({ physicsFile: "phys-physics.jpg" });
    expect(requests.filter((r) => r.url.includes("manifest.json"))).toHaveLength(1);
    expect(requests[0].url).toMatch(/\/storage\/v1\/object\/public\/zone-thumbnails\/manifest\.json\?t=0$/);

    const render = await service.downloadZoneThumbnails(["ks10_2", "phys", "evil", "evil2"], false);
    expect([...render.keys()]).toEqual(["ks10_2"]);
    expect(stored).toEqual(["supabase-zone::ks10_2"]);
    const physics = await service.downloadZoneThumbnails(["KS10_2", "phys"], true);
    expect([...physics.keys()]).toEqual(["phys"]);
    expect(requests.filter((r) => !r.url.includes("manifest.json")).map((r) => r.url.split("/").pop())).toEqual([
      "ks10_2-render.jpg",
      "phys-physics.jpg",
    ]);
  });
});

describe("feedback", () => {
  it.each([
    [{ title: "", description: "d", category: "ui" }, "Title is required"],
    [{ title: "x".repeat(41), description: "d", category: "ui" }, "Title must be 40 characters or less"],
    [{ title: "x".repeat(40), description: "  ", category: "ui" }, "Description is required"],
    [{ title: "t", description: "d".repeat(2001), category: "ui" }, "Description must be 2000 characters or less"],
    [{ title: "t", description: "d", category: "" }, "Pick a category"],
    [{ title: " t ", description: "d", category: "ui" }, null],
  ])("validate %#", (draft, message) => {
    expect(validateFeedback({ type: "bug", ...draft })).toBe(message);
  });

  it("builds the row and the browse query", () => {
    expect(feedbackRow({ type: "feature", category: "social", title: " T ", description: " D " }, "pilot", "1.9.10")).toEqual({
      type: "feature", category: "social", title: "T", description: "D", reporter: "pilot", client_version: "1.9.10",
      status: "open", upvotes: 0, upvoted_by: [],
    });
    expect(decodeURIComponent(feedbackQuery("bug", "open", "ui"))).toBe(
      'type=eq."bug"&select=*&order=created_at.desc&limit=50&category=eq."ui"&status=neq.closed',
    );
  });

  it("an upvote by a name already listed changes nothing", async () => {
    const { c, requests } = client(() => ({ status: 204 }));
    const entry = { id: 4, upvotes: 1, upvoted_by: ["pilot"] } as FeedbackEntry;
    expect(await upvoteFeedback(c, entry, "Pilot")).toBe(entry);
    expect(requests).toHaveLength(0);
    const voted = await upvoteFeedback(c, entry, "Other");
    expect(voted).toMatchObject({ upvotes: 2, upvoted_by: ["pilot", "other"] });
    expect(requests[0].init!.method).toBe("PATCH");
  });
});
