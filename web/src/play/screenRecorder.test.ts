// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ScreenRecorder, type RecorderLike, type ScreenRecorderEnv } from "./screenRecorder";
import { badgeText, downscaleSize, recordingFileName, remuxPlan, startMessage } from "./screenRecorderRules";

describe("screen recorder rules", () => {
  it("downscales only as far as the non-H.264 limit, to even sides", () => {
    expect(downscaleSize(5120, 2880)).toEqual({ width: 3840, height: 2160 });
    expect(downscaleSize(8191, 1000)).toEqual({ width: 4096, height: 500 });
    expect(downscaleSize(1920, 1080)).toEqual({ width: 1920, height: 1080 });
    expect(downscaleSize(100000, 3)).toEqual({ width: 4096, height: 2 });
  });

  it("names recordings by local date and time", () => {
    expect(recordingFileName(new Date(2026, 11, 8, 4, 5, 6), "webm")).toBe("Tessaril_2026-12-08_04-05-06.webm");
  });

  it.each([
    ["/v/Tessaril/a.mp4", "mp4", "/v/Tessaril/a.remux.mp4", true],
    ["/v/Tessaril/a.mkv", "mp4", "/v/Tessaril/a.mp4", false],
    ["/v/Tessaril/a.webm", "mkv", "/v/Tessaril/a.mkv", false],
    ["/v/x.y/clip", "mkv", "/v/x.y/clip.mkv", false],
  ])("remux of %s to %s writes %s", (path, target, dst, moveOver) => {
    expect(remuxPlan(path, target as "mp4" | "mkv")).toEqual({ dst, moveOver });
  });

  it("words the start message by what happened", () => {
    const base = { width: 1920, height: 1080, label: "VP9", downscaledFrom: null, h264DeclinedHere: false };
    expect(startMessage(base)).toBe("Recording 1920x1080 (2.1 MP) VP9");
    expect(startMessage({ ...base, h264DeclinedHere: true })).toBe("Recording 1920x1080 (2.1 MP) VP9 — H.264 declined this frame size; lower Render Scale for hardware MP4");
    expect(startMessage({ ...base, width: 2560, height: 1600 })).toBe("Recording 2560x1600 (4.1 MP) VP9 — lower Render Scale if it stutters");
    expect(badgeText(0)).toBe("REC 0:00");
    expect(badgeText(65_400)).toBe("REC 1:05");
  });
});

/** A machine whose encoders produce frames for the listed MIME types and frame sizes. */
function machine(opts: { works: (mime: string, size: string) => boolean; probeOnly?: (mime: string) => boolean; width: number; height: number; memory?: boolean }) {
  const said: string[] = [];
  const logs: string[] = [];
  const files = new Map<string, number>();
  const renames: string[][] = [];
  const remuxes: string[][] = [];
  const downloads: string[] = [];
  let badge = "";
  const stream = (size: string) => ({ size, getTracks: () => [{ stop: () => {} }] });
  const env: ScreenRecorderEnv = {
    canvas: () => ({ width: opts.width, height: opts.height }),
    supported: () => true,
    isTypeSupported: () => true,
    capture: (c) => stream(`${c.width}x${c.height}`),
    makeMirror: (_s, w, h) => ({ stream: stream(`${w}x${h}`), stop: () => {} }),
    createRecorder: (s, mime) => {
      const size = (s as unknown as { size: string }).size;
      let timer: ReturnType<typeof setInterval> | undefined;
      const rec: RecorderLike = {
        state: "inactive", ondataavailable: null, onstop: null, onerror: null,
        start(slice) {
          rec.state = "recording";
          const gives = opts.works(mime, size) && (slice < 1000 || !opts.probeOnly?.(mime));
          if (gives) timer = setInterval(() => rec.ondataavailable?.({ data: new Blob([new Uint8Array(10)]) }), slice);
        },
        stop() {
          clearInterval(timer);
          rec.state = "inactive";
          queueMicrotask(() => rec.onstop?.());
        },
      };
      return rec;
    },
    storage: new Map<string, string>() as unknown as ScreenRecorderEnv["storage"],
    now: () => Date.now(),
    setTimeout: (fn, ms) => setTimeout(fn, ms),
    clearTimeout: (h) => clearTimeout(h as number),
    setInterval: (fn, ms) => setInterval(fn, ms),
    clearInterval: (h) => clearInterval(h as number),
    files: {
      videoDir: async () => "/home/ann/Videos",
      join: async (...p) => p.join("/"),
      mkdir: async () => {
        if (opts.memory) throw new Error("read-only");
      },
      append: async (p, b) => void files.set(p, (files.get(p) ?? 0) + b.byteLength),
      remove: async (p) => void files.delete(p),
      rename: async (a, b) => void renames.push([a, b]),
    },
    remux: async (src, dst) => (remuxes.push([src, dst]), dst),
    download: (_b, name) => void downloads.push(name),
    badge: { show: () => {}, update: (t) => void (badge = t), hide: () => void (badge = "") },
    keys: { listen: () => () => {} },
    say: (t) => void said.push(t),
    log: (t) => void logs.push(t),
  };
  const storage = new Map<string, string>();
  env.storage = { getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v) };
  return { env, said, logs, files, renames, remuxes, downloads, storage, badge: () => badge };
}

describe("ScreenRecorder", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2026, 11, 18, 4, 0, 0));
  });
  afterEach(() => vi.useRealTimers());

  const run = async (ms: number) => {
    await vi.advanceTimersByTimeAsync(ms);
  };

  it("a 5120 x 2880 canvas with only VP9 at that size records 3840 x 2160 through the mirror when H.264 works there", async () => {
    const m = machine({ width: 5120, height: 2880, works: (mime, size) => (size === "5120x2880" ? mime.includes("vp9") : mime.includes("avc1.42E01E")) });
    const r = new ScreenRecorder(m.env);
    void r.start();
    await run(5000);
    expect(m.said[0]).toBe("Recording 3840x2160 (8.3 MP) H.264/MP4 (downscaled from 5120x2880 to fit the GPU encoder)");
    expect(m.logs).toContain("[Recorder] downscaling 5120x2880 -> 3840x2160 for H.264/MP4");
    expect(JSON.parse(m.storage.get("ts.recorder.codec")!)).toEqual({ "5120x2880": "video/webm;codecs=vp9", "3840x2160": "video/mp4;codecs=avc1.42E01E" });
    expect(m.badge()).toBe("REC 0:04");
    r.toggle();
    await r.whenFinished();
    // an MP4 capture is remuxed to a ".remux.mp4" name and moved over the capture
    const [capture] = [...m.files.keys()];
    expect(capture).toMatch(/^\/home\/ann\/Videos\/Tessaril\/Tessaril_2026-12-18_04-00-0\d\.mp4$/);
    expect(m.files.get(capture)).toBeGreaterThan(0);
    expect(m.remuxes).toEqual([[capture, capture.replace(".mp4", ".remux.mp4")]]);
    expect(m.renames).toEqual([[capture.replace(".mp4", ".remux.mp4"), capture]]);
    expect(m.said.slice(-2)).toEqual(["Recording stopped — finalizing…", "Saved " + capture]);
    expect(m.badge()).toBe("");
  });

  it("a toggle within 800 ms of the start does nothing", async () => {
    const m = machine({ width: 800, height: 600, works: () => true });
    const r = new ScreenRecorder(m.env);
    r.toggle();
    await run(100);
    expect(r.isRecording).toBe(true);
    const started = Date.now();
    await run(500 - (Date.now() - started));
    r.toggle();
    expect(r.isRecording).toBe(true);
    expect(m.logs).toContain("[Recorder] ignoring toggle — recording just started");
  });

  it("a capture that never delivers a chunk retires its encoder after 3500 ms and tries the next", async () => {
    const m = machine({ width: 800, height: 600, works: () => true, probeOnly: (mime) => mime.includes("avc1.42E01E") });
    const r = new ScreenRecorder(m.env);
    void r.start();
    await run(100);
    expect(m.said).toEqual(["Recording 800x600 (0.5 MP) H.264/MP4"]);
    await run(3450);
    expect(m.logs).not.toContain("[Recorder] H.264/MP4 produced no video after passing its probe");
    await run(150);
    expect(m.logs).toContain("[Recorder] H.264/MP4 produced no video after passing its probe");
    await run(200);
    // H.264 as a family is retired at this size: the next family is VP8
    expect(m.said.at(-1)).toBe("Recording 800x600 (0.5 MP) VP8 — H.264 declined this frame size; lower Render Scale for hardware MP4");
    expect(JSON.parse(m.storage.get("ts.recorder.codec")!)).toEqual({ "800x600": "video/webm;codecs=vp8" });
  });

  it("stopping before any chunk writes no file and says so", async () => {
    const m = machine({ width: 800, height: 600, works: (mime, size) => mime.includes("vp8") && size === "800x600", probeOnly: () => true });
    const r = new ScreenRecorder(m.env);
    void r.start();
    await run(1200);
    r.stop();
    await r.whenFinished();
    expect(m.said.at(-1)).toMatch(/^Recording stopped after \d+ms — nothing was captured, no file written\.$/);
    expect(m.files.size).toBe(0);
    expect(m.remuxes).toEqual([]);
  });

  it("without an output file it offers the capture as a download; without an encoder it says so", async () => {
    const m = machine({ width: 640, height: 480, works: (mime) => mime === "video/webm", memory: true });
    const r = new ScreenRecorder(m.env);
    void r.start();
    await run(3000);
    r.stop();
    await r.whenFinished();
    expect(m.logs).toContain("[Recorder] could not open an output file, buffering in memory");
    expect(m.downloads).toEqual(["Tessaril_2026-12-18_04-00-00.webm"]);

    const none = machine({ width: 640, height: 480, works: () => false });
    const starting = new ScreenRecorder(none.env).start();
    await run(5000);
    await starting;
    expect(none.said).toEqual(["Recording failed — no encoder on this machine can handle this canvas. Lower Render Scale and try again."]);
  });

  it("a failed remux keeps the raw capture", async () => {
    const m = machine({ width: 640, height: 480, works: (mime) => mime.includes("vp8") });
    m.env.remux = async () => Promise.reject(new Error("ffmpeg not found"));
    const r = new ScreenRecorder(m.env);
    void r.start();
    await run(2500);
    r.stop();
    await r.whenFinished();
    expect(m.said.at(-1)).toBe("Saved /home/ann/Videos/Tessaril/Tessaril_2026-12-18_04-00-00.webm — raw capture kept (ffmpeg not found)");
  });

  it("without a canvas or media recording it says why", async () => {
    const a = machine({ width: 1, height: 1, works: () => true });
    a.env.canvas = () => null;
    await new ScreenRecorder(a.env).start();
    const b = machine({ width: 1, height: 1, works: () => true });
    b.env.supported = () => false;
    await new ScreenRecorder(b.env).start();
    expect([a.said, b.said]).toEqual([["Nothing to record — join an arena first."], ["Recording is not supported in this webview."]]);
  });
});
