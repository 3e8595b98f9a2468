import { describe, expect, it } from "vitest";
import type { Renderer } from "pixi.js";
import { createHdSettingsStore } from "../../stores/hdSettingsStore";
import type { BakeArgs, BakeItem, BakeResult } from "./bakedAtlas";
import { attachHdBake, bakedText, serialRequests } from "./bakeRequests";

const flush = () => new Promise((r) => setTimeout(r, 0));

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

describe("bake requests", () => {
  it("runs a request made during a run once after it, however many came", async () => {
    const gates: ReturnType<typeof deferred>[] = [];
    let runs = 0;
    const request = serialRequests(async () => {
      runs++;
      const g = deferred();
      gates.push(g);
      await g.promise;
    });
    void request();
    void request();
    void request();
    await flush();
    expect(runs).toBe(1);
    gates[0].resolve();
    await flush();
    expect(runs).toBe(2);
    gates[1].resolve();
    await flush();
    expect(runs).toBe(2);
    void request();
    await flush();
    expect(runs).toBe(3);
  });

  it.each([
    [{ baked: 3, pages: 1, skipped: 0 }, "Baked 3 sprites → 1 atlas page — applies on map reload"],
    [{ baked: 0, pages: 0, skipped: 2 }, "Baked 0 sprites → 0 atlas pages — applies on map reload"],
    [{ baked: 900, pages: 2, skipped: 0 }, "Baked 900 sprites → 2 atlas pages — applies on map reload"],
  ])("reports %j as %s", (r, text) => expect(bakedText(r)).toBe(text));

  it("bakes the live sprites under the store's lighting on each request, with the canvas's texts", async () => {
    const store = createHdSettingsStore();
    const renderer = {} as Renderer;
    let items: BakeItem[] = [];
    let folder: string | null = null;
    const calls: BakeArgs[] = [];
    let fail = false;
    const stop = attachHdBake({
      store,
      renderer: () => renderer,
      items: () => items,
      assetsPath: async () => folder,
      bake: async (args) => {
        calls.push(args);
        args.onStatus?.("Baking 0/1…");
        if (fail) throw new Error("atlas PNG encode failed");
        return { baked: args.items.length, pages: 1, skipped: 0 };
      },
    });
    const ask = async () => {
      store.getState().requestBake();
      expect(store.getState().bakeStatus).toBe("Bake queued…");
      await flush();
      await flush();
      return store.getState().bakeStatus;
    };
    expect(await ask()).toBe("Nothing to bake — load a map with HD sprites first");
    items = [{ path: "a.png", texture: {} as BakeItem["texture"], normalTex: null, frW: 8, frH: 8 }];
    expect(await ask()).toBe("No HD assets folder configured");
    folder = "/hd";
    store.getState().setLightingParam({ sunDirX: -0.25, specPower: 12 });
    expect(await ask()).toBe("Baked 1 sprites → 1 atlas page — applies on map reload");
    expect(calls[0]).toMatchObject({ baseDir: "/hd", lighting: { sunDir: [-0.25, -0.5, 0.7], specPower: 12, sunColor: [1, 0.96, 0.88] } });
    fail = true;
    expect(await ask()).toBe("Bake failed: atlas PNG encode failed");
    stop();
    store.getState().requestBake();
    await flush();
    expect(calls.length).toBe(2);
  });
});
