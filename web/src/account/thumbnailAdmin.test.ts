import { describe, expect, it } from "vitest";
import { createAdminAccess } from "./adminAccess";
import { fakeAdminBackend, type ProxiedRequest } from "./testing/adminBackend";
import { deleteThumbnail, groupThumbnails, listBucket, parseNameMap, saveNameMap, thumbnailKind, uploadThumbnails } from "./thumbnailAdmin";

const MANIFEST_URL = "https://hosted.test/storage/v1/object/public/zone-thumbnails/manifest.json?t=1000";

function setup(stored: unknown, fail: (r: ProxiedRequest) => boolean = () => false) {
  const backend = fakeAdminBackend((r) => {
    if (fail(r)) return { status: 500, body: "boom" };
    if (r.url === MANIFEST_URL) return stored === undefined ? { status: 404, body: "" } : { status: 200, body: stored };
    return { status: 200, body: "{}" };
  });
  const access = createAdminAccess(backend.deps);
  const deps = { access, hosted: backend.deps.hosted };
  const written = () => {
    const put = backend.requests.filter((r) => r.method === "PUT" && r.url.endsWith("/manifest.json"));
    return put.length ? JSON.parse(put[put.length - 1].body!) : undefined;
  };
  return { backend, deps, written };
}

const jpeg = (name: string, size = 1024 * 1024 * 1.25) => ({ name, bytes: new Uint8Array(size) });

describe("thumbnail manager uploads", () => {
  it("a physics-only upload creates a manifest entry with the physics file alone", async () => {
    const { backend, deps, written } = setup(undefined);
    const lines = await uploadThumbnails(deps, [jpeg("ks10_2-physics.JPG")]);
    expect(lines).toEqual(["Uploaded ks10_2-physics.JPG (1.3 MB)", "Done! 1 uploaded, 0 failed. Manifest updated (v1)."]);
    expect(written()).toEqual({ thumbnails: { ks10_2: { physicsFile: "ks10_2-physics.JPG" } }, nameMap: {}, version: 1 });
    const upload = backend.requests.find((r) => r.via === "page" && r.method === "PUT")!;
    expect(upload.url).toBe("https://hosted.test/storage/v1/object/zone-thumbnails/ks10_2-physics.JPG");
    expect(upload.headers).toMatchObject({ "Content-Type": "image/jpeg", "x-upsert": "true" });
    const manifestPut = backend.requests.find((r) => r.url.endsWith("/manifest.json") && r.method === "PUT")!;
    expect(manifestPut.headers).toMatchObject({ "Content-Type": "application/json", "x-upsert": "true", "Cache-Control": "no-cache" });
    expect(manifestPut.body).toContain('\n  "thumbnails"');
  });

  it("keeps the other kind of an existing level, skips names of neither pattern and counts failures", async () => {
    const stored = { thumbnails: { arena: { file: "arena-render.jpg" } }, nameMap: { Arena: "arena" }, version: 4 };
    const { deps, written } = setup(stored, (r) => r.url.includes("duel-render"));
    const lines = await uploadThumbnails(deps, [jpeg("arena-physics.jpeg", 10), jpeg("notes.jpg"), jpeg("duel-render.jpg")]);
    expect(lines).toEqual([
      "Uploaded arena-physics.jpeg (0.0 MB)",
      "Skipped notes.jpg — doesn't match {name}-render.jpg or {name}-physics.jpg",
      "Failed to upload duel-render.jpg",
      "Done! 1 uploaded, 1 failed. Manifest updated (v5).",
    ]);
    expect(written()).toEqual({
      thumbnails: { arena: { file: "arena-render.jpg", physicsFile: "arena-physics.jpeg" } },
      nameMap: { Arena: "arena" },
      version: 5,
    });
  });

  it("says so when nothing was uploaded or the manifest could not be written", async () => {
    expect(await uploadThumbnails(setup(undefined, () => true).deps, [jpeg("a-render.jpg")])).toEqual([
      "Failed to upload a-render.jpg",
      "No files uploaded successfully.",
    ]);
    const manifestFails = setup(undefined, (r) => r.url.endsWith("/manifest.json") && r.method === "PUT");
    expect((await uploadThumbnails(manifestFails.deps, [jpeg("a-render.jpg")])).pop()).toBe("Uploads done but manifest update failed!");
  });
});

describe("thumbnail manager listing, deletes and the name map", () => {
  it("groups the bucket by level, leaving out the manifest and stray files", async () => {
    const objects = [
      { name: "manifest.json", metadata: { size: 10 } },
      { name: "Zeta-render.jpg", metadata: { size: 2048 } },
      { name: "alpha-physics.jpg", metadata: { size: 1 } },
      { name: "alpha-render.jpeg", metadata: {} },
      { name: "readme.txt" },
    ];
    const backend = fakeAdminBackend(() => ({ status: 200, body: objects }));
    const files = await listBucket({ access: createAdminAccess(backend.deps), hosted: backend.deps.hosted });
    expect(JSON.parse(backend.requests[0].body!)).toEqual({ prefix: "", limit: 500 });
    expect(groupThumbnails(files)).toEqual([
      { base: "alpha", physics: { name: "alpha-physics.jpg", size: 1 }, render: { name: "alpha-render.jpeg", size: 0 } },
      { base: "Zeta", render: { name: "Zeta-render.jpg", size: 2048 } },
    ]);
    expect(thumbnailKind("../x-render.jpg")).toBeNull();
  });

  it("a delete drops the file from its level and the level once both are gone", async () => {
    const stored = { thumbnails: { a: { file: "a-render.jpg" }, b: { file: "b-render.jpg", physicsFile: "b-physics.jpg" } }, nameMap: {}, version: 2 };
    const { deps, written, backend } = setup(stored);
    expect(await deleteThumbnail(deps, "a-render.jpg")).toBe("Deleted a-render.jpg");
    expect(backend.requests.find((r) => r.method === "DELETE")!.url).toBe("https://hosted.test/storage/v1/object/zone-thumbnails/a-render.jpg");
    expect(written()).toEqual({ thumbnails: { b: { file: "b-render.jpg", physicsFile: "b-physics.jpg" } }, nameMap: {}, version: 3 });
    expect(await deleteThumbnail(setup(stored, (r) => r.method === "DELETE").deps, "b-render.jpg")).toBe("Failed to delete b-render.jpg");
  });

  it("accepts only a JSON object as the name map and raises the version when saving it", async () => {
    expect(parseNameMap("[1]")).toEqual({ error: "Invalid JSON: Must be an object" });
    expect("error" in parseNameMap("{")).toBe(true);
    expect((parseNameMap("{") as { error: string }).error).toMatch(/^Invalid JSON: /);
    const { deps, written } = setup({ thumbnails: {}, nameMap: {}, version: 7 });
    expect(await saveNameMap(deps, { "CTF - Twin Peaks 2.0": "ks10_2" })).toBe("Name map saved (v8)");
    expect(written().nameMap).toEqual({ "CTF - Twin Peaks 2.0": "ks10_2" });
  });
});
