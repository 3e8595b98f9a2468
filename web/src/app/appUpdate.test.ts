import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostedClient } from "../account/hosted";
import { createAppUpdate, hasPatchNotes, updateBannerText, type UpdateDeps } from "./appUpdate";
import { formatReleaseDate, PREVIEW_NOTES, sanitizeReleaseNotes } from "../account/releaseNotes";

type Events = Parameters<NonNullable<Parameters<NonNullable<Awaited<ReturnType<UpdateDeps["check"]>>>["downloadAndInstall"]>[0]>>[0];

function hostedWith(fetch: HostedClient["fetch"]): HostedClient {
  return { config: async () => ({ url: "http://127.0.0.1:9/", publishableKey: "pk" }), fetch, now: () => 0 };
}

function deps(over: Partial<UpdateDeps> = {}): UpdateDeps {
  return {
    check: async () => null,
    relaunch: vi.fn(async () => {}),
    invoke: vi.fn(async () => undefined) as UpdateDeps["invoke"],
    hosted: hostedWith(async () => new Response("[]")),
    ...over,
  };
}

function updateSending(events: Events[], body = "") {
  return { version: "1.9.11", body, downloadAndInstall: vi.fn(async (on?: (e: Events) => void) => events.forEach((e) => on?.(e))) };
}

afterEach(() => vi.restoreAllMocks());

describe("checking and installing", () => {
  it("offers a found update, omitting empty notes, and keeps it for the install", async () => {
    const update = updateSending([
      { event: "Started", data: { contentLength: 100 } },
      { event: "Progress", data: { chunkLength: 40 } },
      { event: "Progress", data: { chunkLength: 60 } },
      { event: "Finished", data: {} },
    ]);
    const d = deps({ check: async () => update });
    const app = createAppUpdate(d);
    expect(await app.checkForUpdate()).toEqual({ available: true, version: "1.9.11" });
    const progress: number[] = [];
    await app.installUpdate((p) => progress.push(p));
    expect(progress).toEqual([0.4, 1]);
    expect(d.relaunch).toHaveBeenCalledOnce();
  });

  it("keeps 0 % for an update of unknown length", async () => {
    const update = updateSending([
      { event: "Started", data: { contentLength: null } },
      { event: "Progress", data: { chunkLength: 40 } },
    ]);
    const app = createAppUpdate(deps({ check: async () => update }));
    await app.checkForUpdate();
    const progress: number[] = [];
    await app.installUpdate((p) => progress.push(p));
    expect(progress).toEqual([]);
  });

  it("reports an offline check on the console and installs nothing without a found update", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const app = createAppUpdate(deps({ check: async () => Promise.reject(new Error("network unreachable")) }));
    expect(await app.checkForUpdate()).toEqual({ available: false, error: "network unreachable" });
    expect(warn.mock.calls[0][0]).toBe("[autoUpdate] Check failed:");
    await expect(app.installUpdate(() => {})).rejects.toThrow("No pending update");
  });
});

describe("release history and the old install's clean-up", () => {
  it("asks for the newest 50 with the publishable key, and treats failures as none", async () => {
    const fetch = vi.fn(async () => new Response(JSON.stringify([{ version: "1.9.10", notes_html: "<p>x</p>", published_at: "2026-04-28T10:00:00Z" }])));
    const app = createAppUpdate(deps({ hosted: hostedWith(fetch) }));
    expect(await app.fetchReleaseHistory()).toHaveLength(1);
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("http://127.0.0.1:9/rest/v1/release_notes?select=version,notes_html,published_at&order=published_at.desc&limit=50");
    expect((init.headers as Record<string, string>).Authorization).toBe("Bearer pk");

    const failing = createAppUpdate(deps({ hosted: hostedWith(async () => new Response("no", { status: 500 })) }));
    expect(await failing.fetchReleaseHistory()).toEqual([]);
  });

  it("yields the clean-up's result only when something was cleaned", async () => {
    const cleaned = createAppUpdate(deps({ invoke: (async () => ({ cleaned: true, removed: 2 })) as UpdateDeps["invoke"] }));
    expect(await cleaned.cleanupLegacyInstall()).toEqual({ cleaned: true, removed: 2 });
    const nothing = createAppUpdate(deps({ invoke: (async () => ({ cleaned: false })) as UpdateDeps["invoke"] }));
    expect(await nothing.cleanupLegacyInstall()).toBeUndefined();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const failing = createAppUpdate(deps({ invoke: (async () => Promise.reject(new Error("denied"))) as UpdateDeps["invoke"] }));
    expect(await failing.cleanupLegacyInstall()).toBeUndefined();
    expect(warn.mock.calls[0][0]).toBe("[legacyCleanup] failed:");
  });
});

describe("the banner's texts", () => {
  it.each([
    [{ updating: true, progress: 0.456, installError: null }, "Updating to v1.9.11... 46%"],
    [{ updating: false, progress: 0, installError: null }, "v1.9.11 available"],
    [{ updating: false, progress: 0.3, installError: "disk full" }, "v1.9.11 install failed — retry, or reinstall from https://site"],
  ])("%o", (state, text) => {
    expect(updateBannerText("1.9.11", state, "https://site")).toBe(text);
  });

  it("offers the notes button only past 20 characters", () => {
    expect(hasPatchNotes("x".repeat(20))).toBe(false);
    expect(hasPatchNotes("x".repeat(21))).toBe(true);
    expect(hasPatchNotes(undefined)).toBe(false);
  });

  it("dates releases as the month's abbreviation, day and year", () => {
    expect(formatReleaseDate("2026-04-28T12:00:00")).toBe("Apr 28, 2026");
  });
});

describe("release-notes sanitiser", () => {
  it("keeps the notes format and removes everything that could act", () => {
    const dirty = [
      '<h2 class="stat evil" onclick="x()">Head</h2>',
      "<script>window.pwned = 1</script>",
      '<img src="x" onerror="window.pwned = 2">',
      '<p style="color:red">styled</p>',
      '<a href="javascript:alert(1)">link text</a>',
      '<iframe src="https://x"></iframe>',
      '<form action="https://x"><input name="a"></form>',
      '<div class="stat-bar"><div class="stat"><span class="value">4</span><span class="label">maps</span></div></div>',
    ].join("");
    const clean = sanitizeReleaseNotes(dirty);
    expect(clean).toBe(
      '<h2 class="stat">Head</h2><p>styled</p>link text' +
        '<div class="stat-bar"><div class="stat"><span class="value">4</span><span class="label">maps</span></div></div>',
    );
  });

  it("leaves the preview sample whole", () => {
    const host = document.createElement("div");
    host.innerHTML = sanitizeReleaseNotes(PREVIEW_NOTES);
    for (const selector of ["h1", "h2", "h3", "ul li strong", "code", "hr", "p em", ".date", ".stat-bar .stat .value", ".stat .label"])
      expect(host.querySelector(selector), selector).not.toBeNull();
  });
});
