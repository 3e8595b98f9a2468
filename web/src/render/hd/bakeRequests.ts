// The game canvas's side of the atlas bake: each new bake request of the HD settings store bakes the
// live HD sprites under the current lighting; a request made during a bake runs once it ends.
import type { Renderer } from "pixi.js";
import { invoke } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { hdSettingsStore } from "../../stores/hdSettingsStore";
import { bakeHdAtlases, type BakeArgs, type BakeItem, type BakeResult } from "./bakedAtlas";
import { hdLightingOf } from "./sunMotion";

/** Runs `run` for a request; requests made while it runs make it run once more afterwards. */
export function serialRequests(run: () => Promise<void>): () => Promise<void> {
  let running: Promise<void> | null = null;
  let again = false;
  return () => {
    if (running) {
      again = true;
      return running;
    }
    running = (async () => {
      try {
        do {
          again = false;
          await run().catch(() => {});
        } while (again);
      } finally {
        running = null;
      }
    })();
    return running;
  };
}

export function bakedText(r: BakeResult): string {
  return `Baked ${r.baked} sprites → ${r.pages} atlas page${r.pages === 1 ? "" : "s"} — applies on map reload`;
}

export interface HdBakeDeps {
  renderer: () => Renderer | null;
  /** The live HD sprites of the loaded map. */
  items: () => readonly BakeItem[];
  assetsPath?: () => Promise<string | null>;
  bake?: (args: BakeArgs) => Promise<BakeResult>;
  store?: typeof hdSettingsStore;
}

/** Bakes on every change of `bakeRequest`; returns the unsubscribe. */
export function attachHdBake(deps: HdBakeDeps): () => void {
  const store = deps.store ?? hdSettingsStore;
  const assetsPath = deps.assetsPath ?? (() => invoke<string | null>("get_assets_path"));
  const bake = deps.bake ?? bakeHdAtlases;
  const status = (text: string) => store.getState().setBakeStatus(text);
  const request = serialRequests(async () => {
    const items = deps.items();
    const renderer = deps.renderer();
    if (!items.length || !renderer) return status("Nothing to bake — load a map with HD sprites first");
    let baseDir: string | null = null;
    try {
      baseDir = await assetsPath();
    } catch {
      baseDir = null;
    }
    if (!baseDir) return status("No HD assets folder configured");
    try {
      const result = await bake({ renderer, items, lighting: hdLightingOf(store.getState()), baseDir, onStatus: status });
      status(bakedText(result));
    } catch (err) {
      status(`Bake failed: ${errorText(err)}`);
    }
  });
  return store.subscribe((s, prev) => {
    // after the queued text has been shown
    if (s.bakeRequest !== prev.bakeRequest) setTimeout(() => void request(), 0);
  });
}
