import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import type { RgbaImage } from "../../lib/pixels";
import { applyResult, edgeOffset, exportPlan, zoomAbout } from "./clipOps";
import { ClippingMagicClient, type WorkerLike } from "./clippingMagicClient";
import { loadRecentSession, saveSession } from "./clipSession";
import { DEFAULT_DETECTION, detectObjects, detectObjectsSliced } from "./objectDetection";

function canvas(w: number, h: number, paint: (x: number, y: number) => number[]): RgbaImage {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set(paint(x, y), (y * w + x) * 4);
  return { data, width: w, height: h };
}

const seeded = (seed: number) => () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;

describe("object detection", () => {
  // Two 30x30 squares on a dark background, `gap` pixels apart.
  const pair = (gap: number) =>
    canvas(120 + gap, 60, (x, y) => {
      const inA = x >= 15 && x < 45 && y >= 15 && y < 45;
      const inB = x >= 45 + gap && x < 75 + gap && y >= 15 && y < 45;
      return inA ? [220, 60, 40, 255] : inB ? [40, 200, 90, 255] : [8, 8, 12, 255];
    });

  it.each([
    [15, 1],
    [25, 2],
  ])("squares %i px apart become %i object(s)", (gap, count) => {
    const progress: string[] = [];
    const objects = detectObjects(pair(gap), DEFAULT_DETECTION, { random: seeded(3), progress: (t) => progress.push(t) });
    expect(objects).toHaveLength(count);
    expect(progress.at(-1)).toBe(`Found ${count} objects`);
    expect(objects[0].id).toBe("obj_1");
    if (count === 2) {
      // The one-pixel ring just outside each square is too steep for the background flood.
      expect(objects.map((o) => o.pixelCount)).toEqual([1024, 1024]);
      expect(objects[0].bounds).toEqual({ x: 14, y: 14, width: 32, height: 32 });
      expect(objects[0].dominantColor.r).toBeGreaterThan(objects[0].dominantColor.g);
      expect(objects[0].contour.length).toBeGreaterThanOrEqual(4);
    } else {
      expect(objects[0].bounds.width).toBe(77);
      expect(objects[0].imageData.data[(16 * 77 + 40) * 4 + 3]).toBe(0); // the gap stays transparent
    }
  });

  it("reports every step, the morphology in quarters, and gives the page a turn after each", async () => {
    const progress: string[] = [];
    let turns = 0;
    const objects = await detectObjectsSliced(pair(25), DEFAULT_DETECTION, {
      random: seeded(3),
      progress: (t) => progress.push(t),
      yieldToPage: async () => void turns++,
    });
    expect(progress).toEqual([
      "Converting color space...", "Detecting background...", "Clustering colors...", "Building foreground mask...",
      "Applying morphology (radius 3)...", "Morphology 25%...", "Morphology 50%...", "Morphology 75%...", "Morphology 100%...",
      "Finding connected components...", "Merging nearby components...", "Extracting objects...", "Found 2 objects",
    ]);
    expect(turns).toBe(progress.length);
    expect(objects.map((o) => o.pixelCount)).toEqual(detectObjects(pair(25), DEFAULT_DETECTION, { random: seeded(3) }).map((o) => o.pixelCount));
  });

  it("clears the pixels of the separation mask before finding components", () => {
    const image = pair(25);
    const mask = new Uint8Array(image.width * image.height);
    for (let y = 0; y < image.height; y++) for (let x = 60; x < image.width; x++) mask[y * image.width + x] = 255;
    const objects = detectObjects(image, DEFAULT_DETECTION, { random: seeded(3), separationMask: mask });
    expect(objects).toHaveLength(1);
    expect(objects[0].bounds.x).toBe(14);
  });

  it("finds nothing on a plain or transparent image", () => {
    const progress: string[] = [];
    expect(detectObjects(canvas(40, 40, () => [8, 8, 12, 255]), DEFAULT_DETECTION, { random: seeded(1), progress: (t) => progress.push(t) })).toEqual([]);
    expect(progress.at(-1)).toBe("No foreground found");
    expect(detectObjects(canvas(5, 5, () => [200, 0, 0, 0]), DEFAULT_DETECTION, { random: seeded(1) })).toEqual([]);
  });
});

describe("edge offset", () => {
  const dot = canvas(9, 9, (x, y) => (Math.abs(x - 4) <= 2 && Math.abs(y - 4) <= 2 ? [10, 20, 30, 255] : [10, 20, 30, 0]));
  const alphaRow = (img: RgbaImage, y: number) => Array.from({ length: img.width }, (_, x) => img.data[(y * img.width + x) * 4 + 3]);

  it("-2 erodes the alpha twice and keeps colours; +1 grows it once", () => {
    const shrunk = edgeOffset(dot, -2);
    expect(alphaRow(shrunk, 4)).toEqual([0, 0, 0, 0, 255, 0, 0, 0, 0]);
    expect(alphaRow(shrunk, 3)).toEqual(new Array(9).fill(0));
    expect(Array.from(shrunk.data.subarray(0, 3))).toEqual([10, 20, 30]);
    expect(alphaRow(edgeOffset(dot, 1), 1)).toEqual([0, 255, 255, 255, 255, 255, 255, 255, 0]);
    expect(alphaRow(edgeOffset(dot, 0.4), 4)).toEqual(alphaRow(dot, 4));
  });
});

describe("view zoom", () => {
  it.each([
    [{ zoom: 1, pan: { x: 0, y: 0 } }, 2, { x: 100, y: 50 }, { zoom: 2, pan: { x: -100, y: -50 } }],
    [{ zoom: 2, pan: { x: -100, y: -50 } }, 0.5, { x: 100, y: 50 }, { zoom: 1, pan: { x: 0, y: 0 } }],
    [{ zoom: 16, pan: { x: 0, y: 0 } }, 2, { x: 10, y: 10 }, { zoom: 16, pan: { x: 0, y: 0 } }],
    [{ zoom: 0.25, pan: { x: 4, y: 4 } }, 0.5, { x: 0, y: 0 }, { zoom: 0.25, pan: { x: 4, y: 4 } }],
  ])("zooming %o by %f about %o keeps the point under the cursor", (view, factor, point, expected) => {
    const next = zoomAbout(view, factor, point);
    expect(next).toEqual(expected);
    // The image point under the cursor is the same before and after.
    expect((point.x - next.pan.x) / next.zoom).toBeCloseTo((point.x - view.pan.x) / view.zoom);
  });
});

describe("export and apply", () => {
  it("plans one PNG per object and a manifest beside the source", () => {
    const object = { id: "obj_1", imageData: canvas(2, 2, () => [0, 0, 0, 255]), bounds: { x: 1, y: 2, width: 2, height: 2 }, dominantColor: { r: 1, g: 2, b: 3 }, pixelCount: 4, contour: [], pixelSet: new Set<number>() };
    const plan = exportPlan("/art/render.final.png", [object, { ...object, id: "obj_2" }], "2026-01-01T00:00:00.000Z");
    expect(plan.folder).toBe("/art/render.final_objects");
    expect(plan.files.map((f) => f.path)).toEqual(["/art/render.final_objects/render.final_obj1.png", "/art/render.final_objects/render.final_obj2.png"]);
    expect(plan.manifestPath).toBe("/art/render.final_objects/render.final_manifest.json");
    const manifest = JSON.parse(plan.manifest);
    expect(manifest).toMatchObject({ version: 1, baseName: "render.final", objectCount: 2 });
    expect(manifest.objects[1]).toEqual({ index: 2, fileName: "render.final_obj2.png", width: 2, height: 2, bounds: object.bounds, dominantColor: object.dominantColor, pixelCount: 4 });
    expect(plan.manifest).toContain('\n  "version": 1');
    expect(plan.doneText).toBe("Done! Exported 2 objects to render.final_objects/");
  });

  function memoryFs(files: Record<string, string>) {
    return {
      files,
      exists: async (p: string) => p in files,
      copy: async (from: string, to: string) => void (files[to] = files[from]),
      write: async (p: string, bytes: Uint8Array) => void (files[p] = new TextDecoder().decode(bytes)),
    };
  }
  const bytes = (s: string) => new TextEncoder().encode(s);

  it("a second Apply keeps the first backup", async () => {
    const fs = memoryFs({ "/a/ship.png": "original" });
    await applyResult("/a/ship.png", bytes("first"), fs);
    const second = await applyResult("/a/ship.png", bytes("second"), fs);
    expect(fs.files).toEqual({ "/a/ship.png": "second", "/a/ship_orig.png": "original" });
    expect(second).toEqual({ path: "/a/ship.png", backups: ["/a/ship_orig.png"] });
  });

  it("a non-PNG source backs up an existing PNG of the same name before writing it", async () => {
    const fs = memoryFs({ "/a/ship.jpg": "jpeg", "/a/ship.png": "unrelated" });
    await applyResult("/a/ship.jpg", bytes("result"), fs);
    expect(fs.files).toEqual({ "/a/ship.jpg": "jpeg", "/a/ship_orig.jpg": "jpeg", "/a/ship_orig.png": "unrelated", "/a/ship.png": "result" });
  });
});

describe("session", () => {
  const session = {
    imageData: new Uint8ClampedArray(4), imageWidth: 1, imageHeight: 1, sourceFilePath: null,
    foregroundMask: new Uint8Array(1), backgroundMask: new Uint8Array(1), userKeepHints: new Uint8Array(1), userRemoveHints: new Uint8Array(1),
    brushMode: "foreground" as const, brushSize: 20, zoom: 1, pan: { x: 0, y: 0 }, sensitivity: 50, edgeSmoothing: 0, fillThreshold: 60,
  };

  it("offers a session under 24 hours and deletes a 25-hour-old one", async () => {
    const indexedDB = new IDBFactory();
    let now = 1_000_000;
    const deps = { indexedDB, now: () => now };
    await saveSession(session, deps);
    now += 23 * 3600_000;
    expect((await loadRecentSession(deps))?.brushSize).toBe(20);
    now += 2 * 3600_000;
    expect(await loadRecentSession(deps)).toBeNull();
    now -= 25 * 3600_000;
    expect(await loadRecentSession(deps)).toBeNull(); // deleted, not just hidden
  });
});

describe("worker client", () => {
  function fakeWorker() {
    const posted: Array<{ type: string; id: number }> = [];
    const worker: WorkerLike = {
      postMessage: (m) => posted.push(m as { type: string; id: number }),
      terminate: () => {},
      onmessage: null,
      onerror: null,
    };
    return { worker, posted };
  }

  it("matches answers by id and fails every waiting request when the worker crashes", async () => {
    const fake = fakeWorker();
    let made = 0;
    const client = new ClippingMagicClient(() => (made++, fake.worker));
    const a = client.request("refineHints", {});
    const b = client.request("removeBackground", {});
    expect(made).toBe(1);
    const [idA, idB] = fake.posted.map((p) => p.id);
    fake.worker.onmessage!({ data: { type: "result", id: idB, payload: "B" } } as MessageEvent);
    await expect(b).resolves.toBe("B");
    fake.worker.onmessage!({ data: { type: "error", id: idA, error: "" } } as MessageEvent);
    await expect(a).rejects.toThrow("Unknown worker error");
    const c = client.request("refineHints", {});
    const d = client.request("refineHints", {});
    fake.worker.onerror!({} as ErrorEvent);
    await expect(c).rejects.toThrow("Worker crashed");
    await expect(d).rejects.toThrow("Worker crashed");
    void client.request("refineHints", {});
    expect(made).toBe(2);
  });
});
