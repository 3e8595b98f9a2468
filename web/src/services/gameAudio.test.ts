// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { GameAudio, GAIN_POOL_SIZE, parseSoundPath, type GameAudioDeps } from "./gameAudio";

class FakeParam {
  value = 0;
  events: [string, number, number][] = [];
  setValueAtTime(v: number, t: number) { this.events.push(["set", v, t]); }
  linearRampToValueAtTime(v: number, t: number) { this.events.push(["ramp", v, t]); }
  cancelScheduledValues() { this.events = []; }
}
class FakeNode {
  connected: unknown[] = [];
  connect(n: unknown) { this.connected.push(n); return n; }
  disconnect() { this.connected = []; }
}
class FakeSource extends FakeNode {
  buffer: unknown = null;
  loop = false;
  started = false;
  stopAt: number | null = null;
  onended: (() => void) | null = null;
  start() { this.started = true; }
  stop(t = 0) { this.stopAt = t; }
  end() { this.onended?.(); }
}
class FakeContext {
  state = "running";
  currentTime = 2;
  destination = new FakeNode();
  sources: FakeSource[] = [];
  gains = 0;
  createGain() { this.gains++; return Object.assign(new FakeNode(), { gain: new FakeParam() }); }
  createStereoPanner() { return Object.assign(new FakeNode(), { pan: new FakeParam() }); }
  createBufferSource() { const s = new FakeSource(); this.sources.push(s); return s; }
  async resume() { this.state = "running"; }
  async decodeAudioData(buf: ArrayBuffer) {
    const b = new Uint8Array(buf);
    if (b[0] === 0xff) throw new Error("not a WAV");
    return { id: b[0], length: 100, numberOfChannels: 2 };
  }
}

function engine(overrides: Partial<GameAudioDeps> = {}) {
  const ctx = new FakeContext();
  const warn = vi.fn();
  const extract = vi.fn(async (_a: string, entry: string) => new Uint8Array([entry.length]));
  const audio = new GameAudio({
    createContext: () => ctx as unknown as AudioContext,
    extract,
    extractBatch: async () => [],
    onUserGesture: () => undefined,
    resolveInInstall: (folder, archive) => `${folder}/${archive}`,
    yieldToEventLoop: async () => undefined,
    warn,
    ...overrides,
  });
  return { audio, ctx, warn, extract };
}

const gainOf = (s: FakeSource) => (s.connected[0] as { gain: FakeParam }).gain;

describe("game audio engine", () => {
  it.each([
    ["sounds.blo - boom.wav", ["sounds.blo", "boom.wav"]],
    ["C:/game/WEAPONS.BLO/Fire 1.WAV", ["C:/game/WEAPONS.BLO", "Fire 1.WAV"]],
    ["fx.blo beam.wav", ["fx.blo", "beam.wav"]],
    ["fx.blo-beam.wav", ["fx.blo", "beam.wav"]],
    ["fx.blo::beam.wav", [null, null]],
    ["beam.wav", [null, null]],
  ])("resolves the sound path %s", (path, expected) => {
    expect(parseSoundPath(path)).toEqual(expected);
  });

  it("steals the oldest of three capped instances with a 15 ms fade and a stop at 20 ms", async () => {
    const { audio, ctx } = engine();
    await audio.preloadFromBlo("w.blo", "shot.wav");
    expect(audio.soundCache.size).toBe(0);
    await audio.playFromBlo("w.blo", "shot.wav", 0.5, 3);
    expect(audio.playCached("w.blo", "shot.wav", 0.5, 3)).toBe(true);
    expect(audio.playCached("w.blo", "shot.wav", 0.5, 3)).toBe(true);
    expect(audio.polySourceCount).toBe(3);
    const oldest = ctx.sources[0];
    expect(audio.playCached("w.blo", "shot.wav", 0.5, 3, 4)).toBe(true);
    expect(gainOf(oldest).events).toEqual([["set", 0.5, 2], ["ramp", 0, 2.015]]);
    expect(oldest.stopAt).toBeCloseTo(2.02);
    expect(audio.polyVoices.get("w.blo::shot.wav")).toHaveLength(3);
    const newest = ctx.sources[3];
    expect((newest.connected[0] as FakeNode).connected[0]).toMatchObject({ pan: { value: 1 } });
    oldest.end();
    expect(audio.polySourceCount).toBe(3);
  });

  it("answers false before the context runs or without a cached sound, and kicks a resume", async () => {
    const { audio, ctx } = engine();
    audio.initialize();
    ctx.state = "suspended";
    expect(audio.playCached("a.blo", "b.wav")).toBe(false);
    await Promise.resolve();
    expect(ctx.state).toBe("running");
    expect(audio.playCached("a.blo", "b.wav")).toBe(false);
  });

  it("keeps one loop per key: the same sound changes its volume, another replaces it", async () => {
    const { audio, ctx } = engine();
    audio.setMasterVolume(0.5);
    await audio.startLoopFromBlo("v.blo", "idle.wav", 0.4, "vehicle-idle");
    expect(audio.isLooping("vehicle-idle")).toBe(true);
    await audio.startLoopFromBlo("v.blo", "idle.wav", 0.8, "vehicle-idle");
    expect(ctx.sources).toHaveLength(1);
    expect(gainOf(ctx.sources[0]).value).toBeCloseTo(0.4);
    expect(ctx.sources[0].loop).toBe(true);
    await audio.startLoopFromBlo("v.blo", "thrust.wav", 0.6, "vehicle-idle");
    expect(ctx.sources).toHaveLength(2);
    expect(ctx.sources[0].stopAt).toBe(0);
    expect(audio.loopingSources.get("vehicle-idle")?.cacheKey).toBe("v.blo::thrust.wav");
  });

  it("stops every other engine loop, pending ones too, and leaves the idle loop alone", async () => {
    const { audio } = engine();
    for (const k of ["vehicle-eng-1", "vehicle-eng-2", "vehicle-idle"]) await audio.startLoopFromBlo("v.blo", `${k}.wav`, 1, k);
    let release!: () => void;
    let loads = 0;
    const slow = engine({ extract: () => (loads++, new Promise((r) => (release = () => r(new Uint8Array([1]))))) });
    const pending = slow.audio.startLoopFromBlo("v.blo", "x.wav", 1, "vehicle-eng-3");
    await slow.audio.startLoopFromBlo("v.blo", "x.wav", 1, "vehicle-eng-3");
    expect(loads).toBe(1);
    slow.audio.stopLoopsExcept("vehicle-eng-", []);
    release();
    await pending;
    expect(slow.audio.isLooping("vehicle-eng-3")).toBe(false);

    audio.stopLoopsExcept("vehicle-eng-", new Set(["vehicle-eng-2"]));
    expect([...audio.loopingSources.keys()].sort()).toEqual(["vehicle-eng-2", "vehicle-idle"]);
  });

  it("stops the sound on the same exclusive channel at once and clears the channel when its own sound ends", async () => {
    const { audio, ctx } = engine();
    await audio.preloadFromBloBatch([]);
    await audio.playFromBlo("w.blo", "a.wav");
    await audio.playFromBlo("w.blo", "b.wav");
    expect(audio.playCachedExclusive("w.blo", "a.wav", 1, "prefire")).toBe(true);
    expect(audio.playCachedExclusive("w.blo", "b.wav", 1, "prefire")).toBe(true);
    const [first, second] = ctx.sources.slice(2);
    expect(first.stopAt).toBe(0);
    first.end();
    expect(audio.exclusiveSources.get("prefire")?.source).toBe(second);
    second.end();
    expect(audio.exclusiveSources.has("prefire")).toBe(false);
  });

  it("reuses pooled voices and makes a new pair only when the pool is empty", async () => {
    const { audio, ctx } = engine();
    await audio.playFromBlo("w.blo", "a.wav");
    for (let i = 0; i < GAIN_POOL_SIZE + 1; i++) audio.playCached("w.blo", "a.wav");
    expect(ctx.gains).toBe(GAIN_POOL_SIZE + 2);
    for (const s of ctx.sources) s.end();
    expect(audio.polySourceCount).toBe(0);
    audio.playCached("w.blo", "a.wav");
    expect(ctx.gains).toBe(GAIN_POOL_SIZE + 2);
  });

  it("batch-preloads what is not cached, skipping failures and undecodable entries", async () => {
    const extractBatch = vi.fn(async () => [
      { index: 0, success: true, data: new Uint8Array([1]), error: null },
      { index: 1, success: false, data: null, error: "missing" },
      { index: 2, success: true, data: new Uint8Array([0xff]), error: null },
    ]);
    const { audio, warn } = engine({ extractBatch });
    await audio.preloadFromBloBatch([{ bloPath: "a.blo", entryName: "1.wav" }, { bloPath: "a.blo", entryName: "2.wav" }, { bloPath: "a.blo", entryName: "3.wav" }]);
    expect(extractBatch).toHaveBeenCalledWith([
      { blo_path: "a.blo", entry_name: "1.wav", index: 0 },
      { blo_path: "a.blo", entry_name: "2.wav", index: 1 },
      { blo_path: "a.blo", entry_name: "3.wav", index: 2 },
    ]);
    expect([...audio.soundCache.keys()]).toEqual(["a.blo::1.wav"]);
    const failing = engine({ extractBatch: async () => Promise.reject(new Error("down")) });
    await failing.audio.preloadFromBlo("a.blo", "1.wav");
    expect(failing.warn).toHaveBeenCalledWith("[GameAudio] Batch extract failed:", expect.any(Error));
    expect(warn).not.toHaveBeenCalled();
  });

  it("loads path sounds relative to the install folder, and nothing without one", async () => {
    const { audio, extract, ctx } = engine();
    audio.play("ui.blo - click.wav");
    await Promise.resolve();
    expect(extract).not.toHaveBeenCalled();
    audio.setMorvaskPath("/games/mv");
    await audio.preloadSounds(["ui.blo - click.wav"]);
    expect(extract).toHaveBeenCalledWith("/games/mv/ui.blo", "click.wav");
    audio.play("ui.blo - click.wav", 0.3);
    expect(ctx.sources).toHaveLength(1);
  });
});
