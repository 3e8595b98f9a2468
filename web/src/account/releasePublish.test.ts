import { describe, expect, it } from "vitest";
import { createAdminAccess } from "./adminAccess";
import { buildsToPrune, publishRelease, type PublishDeps } from "./releasePublish";
import { fakeAdminBackend, type ProxiedRequest } from "./testing/adminBackend";

const NOW = new Date("2026-05-03T12:00:00.000Z");
const BASE = "https://hosted.test";

const bucket = [
  { name: "Tessaril_1.9.7_x86_64-linux.zip", created_at: "2026-01-01T00:00:00Z" },
  { name: "Tessaril_1.9.7_x86_64-linux.zip.sig", created_at: "2026-01-01T00:00:00Z" },
  { name: "Tessaril_1.9.8_x86_64-linux.zip", created_at: "2026-02-01T00:00:00Z" },
  { name: "Tessaril_1.9.9_x86_64-linux.zip", created_at: "2026-03-01T00:00:00Z" },
  { name: "Tessaril_2.0.0_x86_64-linux.zip", created_at: "2026-05-03T12:00:00Z" },
  { name: "morvask-zpk-studio_latest_x86_64-linux.zip", created_at: "2026-05-03T12:00:00Z" },
  { name: "Tessaril_1.0.0_x64-setup.nsis.zip", created_at: "2025-01-01T00:00:00Z" },
  { name: "latest.json", created_at: "2026-05-03T12:00:00Z" },
];

function setup(fail: (r: ProxiedRequest) => number | null = () => null, options: { confirm?: boolean; files?: boolean } = {}) {
  const backend = fakeAdminBackend((r) => {
    const status = fail(r);
    if (status !== null) return { status, body: "refused" };
    if (r.url.endsWith("/object/list/app-updates")) return { status: 200, body: bucket };
    return { status: 200, body: "{}" };
  });
  const access = createAdminAccess(backend.deps);
  const log: string[] = [];
  const written: [string, string][] = [];
  const files: Record<string, Uint8Array | string> =
    options.files === false ? {} : { "/out/Tessaril_2.0.0_x86_64-linux.zip": new Uint8Array(3 * 1024 * 1024), "/out/Tessaril_2.0.0_x86_64-linux.zip.sig": "untrusted comment\nRWQsig\n" };
  const read = async (path: string) => {
    if (!(path in files)) throw new Error("No such file");
    return files[path];
  };
  const deps: PublishDeps = {
    access,
    confirm: async () => options.confirm ?? true,
    readBytes: async (p) => (await read(p)) as Uint8Array,
    readText: async (p) => (await read(p)) as string,
    writeText: async (p, t) => void written.push([p, t]),
    now: () => NOW,
    log: (l) => log.push(l),
  };
  return { backend, deps, log, written, access };
}

const input = { version: "2.0.0", html: "<h1>v2.0.0</h1>\n", openFile: "/notes/patch-notes-2.0.0.html", outputFolder: "/out/" };

describe("publishing a release", () => {
  it("uploads the archive, its signature and the permalink, replaces the manifest, records the notes and prunes", async () => {
    const { backend, deps, log, written } = setup();
    expect(await publishRelease(deps, input)).toBe(true);
    expect(written).toEqual([["/notes/patch-notes-2.0.0.html", "<h1>v2.0.0</h1>\n"]]);
    expect(log).toEqual([
      "Saved patch notes to disk",
      "Found installer: Tessaril_2.0.0_x86_64-linux.zip (3.0 MB)",
      "Uploading installer...",
      "Installer uploaded",
      "Uploading permalink copy...",
      "Permalink uploaded",
      "Uploading latest.json...",
      "latest.json uploaded",
      "Saving release notes to DB...",
      "Release notes saved",
      "Cleaning up old builds...",
      "Removed old build: Tessaril_1.9.8_x86_64-linux.zip",
      "Removed old build: Tessaril_1.9.7_x86_64-linux.zip",
      "\nv2.0.0 published successfully!",
      "Remember: git tag v2.0.0 && git push origin main --tags",
    ]);
    const calls = backend.requests.map((r) => `${r.via} ${r.method} ${r.url.replace(BASE, "")}`);
    expect(calls.slice(0, 4)).toEqual([
      "page PUT /storage/v1/object/app-updates/Tessaril_2.0.0_x86_64-linux.zip",
      "proxy PUT /storage/v1/object/app-updates/Tessaril_2.0.0_x86_64-linux.zip.sig",
      "page PUT /storage/v1/object/app-updates/morvask-zpk-studio_latest_x86_64-linux.zip",
      "proxy PUT /storage/v1/object/app-updates/latest.json",
    ]);
    const latest = backend.requests[3];
    expect(latest.headers).toMatchObject({ "Content-Type": "application/json", "x-upsert": "true" });
    expect(latest.body).toBe(
      JSON.stringify(
        {
          version: "2.0.0",
          notes: "<h1>v2.0.0</h1>\n",
          pub_date: "2026-05-03T12:00:00.000Z",
          platforms: {
            "linux-x86_64": {
              url: `${BASE}/storage/v1/object/public/app-updates/Tessaril_2.0.0_x86_64-linux.zip`,
              signature: "untrusted comment\nRWQsig",
            },
          },
        },
        null,
        2,
      ),
    );
    const row = backend.requests.find((r) => r.url.endsWith("/rest/v1/release_notes"))!;
    expect(row.headers.Prefer).toBe("resolution=merge-duplicates");
    expect(JSON.parse(row.body!)).toEqual({ version: "2.0.0", notes_html: "<h1>v2.0.0</h1>\n", published_at: "2026-05-03T12:00:00.000Z" });
    const deletes = backend.requests.filter((r) => r.method === "DELETE").map((r) => JSON.parse(r.body!));
    expect(deletes).toEqual([
      { prefixes: ["Tessaril_1.9.8_x86_64-linux.zip", "Tessaril_1.9.8_x86_64-linux.zip.sig"] },
      { prefixes: ["Tessaril_1.9.7_x86_64-linux.zip", "Tessaril_1.9.7_x86_64-linux.zip.sig"] },
    ]);
  });

  it('stops with "Error: latest.json upload failed: 403" when the manifest is refused', async () => {
    const { backend, deps, log } = setup((r) => (r.url.endsWith("/latest.json") ? 403 : null));
    expect(await publishRelease(deps, input)).toBe(false);
    expect(log.slice(-2)).toEqual(["Uploading latest.json...", "Error: latest.json upload failed: 403"]);
    expect(backend.requests.some((r) => r.url.includes("release_notes"))).toBe(false);
  });

  it.each([
    ["a refused archive", (r: ProxiedRequest) => (r.via === "page" && r.url.endsWith("linux.zip") && !r.url.includes("latest") ? 413 : null), "Error: Upload failed: 413 refused"],
    ["a refused signature", (r: ProxiedRequest) => (r.url.endsWith(".sig") ? 401 : null), "Error: Upload failed: 401 refused"],
  ])("stops at %s before the manifest", async (_name, fail, line) => {
    const { backend, deps, log } = setup(fail);
    expect(await publishRelease(deps, input)).toBe(false);
    expect(log[log.length - 1]).toBe(line);
    expect(backend.requests.some((r) => r.url.endsWith("latest.json"))).toBe(false);
  });

  it("goes on past a failed permalink, history row or listing", async () => {
    const { deps, log, backend } = setup((r) =>
      r.url.includes("_latest_") ? 500 : r.url.endsWith("release_notes") ? 409 : r.url.includes("/object/list/") ? 400 : null,
    );
    expect(await publishRelease(deps, input)).toBe(true);
    expect(log).toContain("Warning: permalink upload failed: 500");
    expect(log).toContain("DB save warning: 409");
    expect(backend.requests.some((r) => r.method === "DELETE")).toBe(false);
  });

  it("stops before anything is sent without a version, when declined, or without the build's files", async () => {
    const none = setup();
    expect(await publishRelease(none.deps, { ...input, version: "  " })).toBe(false);
    expect(none.log).toEqual(["Error: No version set"]);
    const declined = setup(() => null, { confirm: false });
    expect(await publishRelease(declined.deps, input)).toBe(false);
    expect(declined.log).toEqual([]);
    expect(declined.written).toEqual([]);
    const missing = setup(() => null, { files: false });
    expect(await publishRelease(missing.deps, { ...input, openFile: null })).toBe(false);
    expect(missing.log).toEqual(["Error: Build artifacts not found. Run the build first."]);
    for (const s of [none, declined, missing]) expect(s.backend.requests).toEqual([]);
  });
});

describe("pruning", () => {
  it("keeps the two newest archives and never the permalink, other platforms or files without a time last", () => {
    expect(buildsToPrune(bucket)).toEqual(["Tessaril_1.9.8_x86_64-linux.zip", "Tessaril_1.9.7_x86_64-linux.zip"]);
    expect(buildsToPrune([{ name: "a_x86_64-linux.zip" }, { name: "b_x86_64-linux.zip", created_at: "2026" }, { name: "c_x86_64-linux.zip", created_at: "2025" }])).toEqual([
      "a_x86_64-linux.zip",
    ]);
  });
});
