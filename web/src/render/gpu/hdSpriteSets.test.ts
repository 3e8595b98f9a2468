import { afterEach, describe, expect, it } from "vitest";
import { HdSpriteSets, hdSwitchOn, setHdSwitch, type HdSpriteDeps } from "./hdSpriteSets";

interface Img { path: string }
interface Tex { path: string; x: number; y: number; w: number; h: number; nearest: boolean; band: boolean }

const rect = (w = 40, h = 60) => ({ x: 4, y: 2, w, h });
const anim = (dirs: number, cols: number) => ({ dirs, cols, frames: Array.from({ length: dirs }, () => Array.from({ length: cols }, () => rect())) });
const manifest = (extra: Record<string, unknown> = {}) => ({ cell: 64, scale: 2, anims: { walk: anim(64, 12), standing: anim(64, 4), death: anim(64, 8) }, ...extra });

function fixture(files: Record<string, unknown>, opts: { active?: boolean; pack?: string | null; upscaled?: string; missingImages?: RegExp; held?: RegExp } = {}) {
  let release = () => {};
  const gate = new Promise<void>((r) => (release = r));
  let active = opts.active ?? true;
  let clock = 0;
  const fetched: string[] = [], images: string[] = [], logs: string[] = [], warns: string[] = [], pauses: number[] = [];
  const deps: HdSpriteDeps<Img, Tex> = {
    active: () => active,
    assetsPath: async () => opts.pack === undefined ? "/pack" : opts.pack,
    upscaledPath: () => opts.upscaled ?? "/up",
    async fetchJson(path) {
      fetched.push(path);
      if (!(path in files)) throw new Error("404");
      return files[path];
    },
    async loadImage(path) {
      images.push(path);
      if (opts.held?.test(path)) await gate;
      if (opts.missingImages?.test(path)) throw new Error("404");
      return { path };
    },
    async cut(image, x, y, w, h, nearest, band = false) {
      return { path: image.path, x, y, w, h, nearest, band };
    },
    async pause(ms) { pauses.push(ms); },
    now: () => clock,
    log: (l) => logs.push(l),
    warn: (l) => warns.push(l),
  };
  const m = new HdSpriteSets(deps);
  return { m, fetched, images, logs, warns, pauses, release, setActive: (v: boolean) => { active = v; }, tick: (ms: number) => { clock += ms; } };
}

const soldier = (name: string, columnCount: number) => ({ name, rowCount: 64, width: 128, columnCount });

afterEach(() => setHdSwitch(false));

describe("HD sprite-set manager", () => {
  it("with the switch off nothing is fetched and every lookup is empty", async () => {
    const f = fixture({ "/pack/hd/man/manifest.json": manifest() }, { active: false });
    f.m.request("man", true);
    f.m.requestAll();
    expect(f.m.frameFor(soldier("Man", 12), 0)).toBeNull();
    await f.m.settled();
    expect(f.fetched).toEqual([]);
    expect(f.m.state("man")).toBe("idle");
  });

  it("the page switch is the global __hdMan", () => {
    expect(hdSwitchOn()).toBe(false);
    setHdSwitch(true);
    expect((globalThis as { __hdMan?: unknown }).__hdMan).toBe(true);
    expect(hdSwitchOn()).toBe(true);
  });

  it("loads walk and standing from the first folder with a manifest, then the death animation", async () => {
    const f = fixture({ "/up/hd/heavy/manifest.json": manifest() }, { pack: "/pack/" });
    f.m.request("heavy");
    await f.m.settled();
    expect(f.fetched).toEqual(["/pack/hd/heavy/manifest.json", "/up/hd/heavy/manifest.json"]);
    expect(f.m.state("heavy")).toBe("ready");
    expect(f.m.deathState("heavy")).toBe("ready");
    expect(f.logs).toContain("[HdMan] walk: 768/768 HD frames");
    expect(f.logs).toContain("[HdMan] set 'heavy': walk+standing ready in 0ms");
    expect(f.images[0]).toBe("/up/hd/heavy/walk/d00.png");
    // queued loads pause 40 ms between batches of 8 directions: 7 pauses per animation
    expect(f.pauses).toEqual(Array(21).fill(40));
  });

  it("returns the frame at the texture index, cut from its column of the direction image", async () => {
    const f = fixture({ "/pack/hd/man/manifest.json": manifest({ indexed: true }) });
    f.m.request("man");
    await f.m.settled();
    const frame = f.m.frameFor(soldier("Man", 12), 12 * 3 + 5)!;
    expect(frame.tex).toEqual({ path: "/pack/hd/man/walk/d03.png", x: 5 * 64 + 4, y: 2, w: 40, h: 60, nearest: true, band: false });
    expect(frame).toMatchObject({ key: "hd/man/walk/d03.png#5", lw: 20, lh: 30, ox: -4, oy: 0, indexed: true });
    expect(f.m.frameFor(soldier("Man", 4), 0)!.tex.path).toBe("/pack/hd/man/standing/d00.png");
    expect(f.m.frameFor(soldier("Man", 8), 9)!.tex.path).toBe("/pack/hd/man/death/d01.png");
    // only 64-row sheets of logical width 128
    expect(f.m.frameFor({ ...soldier("Man", 12), rowCount: 32 }, 0)).toBeNull();
    expect(f.m.frameFor({ ...soldier("Man", 12), width: 64 }, 0)).toBeNull();
  });

  it("true-colour sets load band images with their frames and offer the man set's recolour", async () => {
    const recolor = { classPlateHue: 200, classBaseS: 0.4 };
    const f = fixture({ "/pack/hd/man/manifest.json": manifest({ truecolor: true, recolor, indexed: true }) });
    f.m.request("man", true);
    await f.m.settled();
    const frame = f.m.frameFor(soldier("Man", 12), 0)!;
    expect(frame.tex.nearest).toBe(false);
    expect(frame.bandTex).toMatchObject({ path: "/pack/hd/man/walk/d00_band.png", band: true });
    expect(frame.recolor).toEqual(recolor);
    expect(f.m.manRecolor()).toEqual(recolor);
    expect(f.pauses).toEqual(Array(7).fill(40)); // the urgent walk and standing do not pause; the queued death animation does
  });

  it("prefers the vehicle type's set once it is ready and asks for both urgently", async () => {
    const f = fixture({ "/pack/hd/man/manifest.json": manifest(), "/pack/hd/medic/manifest.json": manifest() });
    expect(f.m.frameFor(soldier("Man", 12), 0, 54)).toBeNull();
    await f.m.settled();
    expect([f.m.state("medic"), f.m.state("man")]).toEqual(["ready", "ready"]);
    expect(f.m.frameFor(soldier("Man", 12), 0, 54)!.tex.path).toBe("/pack/hd/medic/walk/d00.png");
  });

  it("urgent sets go before queued death animations, which go before other sets", async () => {
    const f = fixture({ "/pack/hd/man/manifest.json": manifest(), "/pack/hd/eng/manifest.json": manifest(), "/pack/hd/sl/manifest.json": manifest() });
    f.m.request("man");
    f.m.request("eng");
    f.m.request("sl", true);
    await f.m.settled();
    const order = f.images.filter((p) => p.endsWith("/d00.png")).map((p) => p.replace("/pack/hd/", "").replace("/d00.png", ""));
    expect(order).toEqual(["man/walk", "man/standing", "sl/walk", "sl/standing", "man/death", "sl/death", "eng/walk", "eng/standing", "eng/death"]);
  });

  it("no manifest fails the set (man names the folders); a set without walk or standing frames fails", async () => {
    const f = fixture({ "/pack/hd/jt/manifest.json": manifest() }, { missingImages: /jt\/(walk|standing)/ });
    f.m.request("man");
    f.m.request("jt");
    await f.m.settled();
    expect(f.m.state("man")).toBe("failed");
    expect(f.warns).toEqual(["[HdMan] no manifest found under /pack/hd/man, /up/hd/man"]);
    expect(f.m.state("jt")).toBe("failed");
    expect(f.logs).toContain("[HdMan] walk: 0/768 HD frames");
  });

  it("retry forgets failed sets and queues failed death animations again", async () => {
    const files: Record<string, unknown> = { "/pack/hd/eng/manifest.json": manifest() };
    const f = fixture(files, { missingImages: /death/ });
    f.m.request("man");
    f.m.request("eng");
    await f.m.settled();
    expect([f.m.state("man"), f.m.state("eng"), f.m.deathState("eng")]).toEqual(["failed", "ready", "failed"]);
    f.m.retryFailed();
    expect(f.m.state("man")).toBe("idle");
    await f.m.settled();
    expect(f.images.filter((p) => p === "/pack/hd/eng/death/d00.png")).toHaveLength(2);
  });

  it("a death animation still loading misses; misses are logged at most every 2 s", async () => {
    const f = fixture({ "/pack/hd/man/manifest.json": manifest() }, { held: /death/ });
    f.m.request("man", true);
    while (f.m.state("man") !== "ready") await new Promise((r) => setTimeout(r, 0));
    expect(f.m.deathState("man")).not.toBe("ready");
    expect(f.m.frameFor(soldier("Man", 8), 0)).toBeNull();
    expect(f.m.frameFor(soldier("Man", 8), 0)).toBeNull();
    f.tick(1999);
    expect(f.m.frameFor(soldier("Man", 12), 9999)).toBeNull();
    f.tick(1);
    expect(f.m.frameFor(soldier("Man", 12), 9999)).toBeNull();
    f.release();
    expect(f.logs.filter((l) => l.startsWith("[HdMan] miss"))).toEqual(["[HdMan] miss Man frame 0 (set 'man')", "[HdMan] miss Man frame 9999 (set 'man')"]);
    await f.m.settled();
    expect(f.m.frameFor(soldier("Man", 8), 0)).not.toBeNull();
  });
});
