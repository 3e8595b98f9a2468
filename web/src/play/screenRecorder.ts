// Records the game canvas to a video file: picks an encoder that really produces frames at the
// canvas's size (probing, remembered per size), falls back to a downscaled mirror for H.264, streams
// the chunks to the user's video folder, and has the back end remux the capture when it stops.
import {
  BIT_RATE, CAPTURE_FPS, CHUNK_MS, CODEC_CACHE_KEY, downscaleSize, ENCODER_CANDIDATES, KEY_GUARD_MS, needsDownscale, NO_DOWNSCALE_KEY,
  PROBE_CHUNK_MS, PROBE_TIMEOUT_MS, RECORDING_FOLDER, recordingFileName, remuxPlan, sizeKey, startMessage, WATCHDOG_MS, badgeText,
  type EncoderCandidate,
} from "./screenRecorderRules";

export interface RecorderLike {
  state: string;
  ondataavailable: ((e: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
  onerror: ((e: unknown) => void) | null;
  start(timeslice: number): void;
  stop(): void;
}
export interface StreamLike {
  getTracks(): { stop(): void }[];
}
export interface CanvasLike {
  width: number;
  height: number;
}

export interface ScreenRecorderEnv {
  canvas(): CanvasLike | null;
  supported(): boolean;
  isTypeSupported(mime: string): boolean;
  capture(canvas: CanvasLike, fps: number): StreamLike;
  createRecorder(stream: StreamLike, mime: string, bitRate: number): RecorderLike;
  /** A stream of the capture drawn at another size, or null when it cannot be built. */
  makeMirror(stream: StreamLike, width: number, height: number): { stream: StreamLike; stop(): void } | null;
  storage: { getItem(k: string): string | null; setItem(k: string, v: string): void };
  now(): number;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(h: unknown): void;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(h: unknown): void;
  files: {
    videoDir(): Promise<string>;
    join(...parts: string[]): Promise<string>;
    mkdir(path: string): Promise<void>;
    append(path: string, bytes: Uint8Array): Promise<void>;
    remove(path: string): Promise<void>;
    rename(from: string, to: string): Promise<void>;
  };
  remux(srcPath: string, dstPath: string): Promise<string>;
  download(blob: Blob, name: string): void;
  badge: { show(onClick: () => void): void; update(text: string): void; hide(): void };
  keys: { listen(onStopKey: (e: { repeat: boolean }) => void): () => void };
  /** A user message: the chat on "feedback". */
  say(text: string): void;
  log(text: string): void;
}

interface Recording {
  recorder: RecorderLike;
  capture: StreamLike;
  mirror: { stream: StreamLike; stop(): void } | null;
  encoder: EncoderCandidate;
  size: string;
  path: string | null;
  chunks: Blob[];
  writes: Promise<void>;
  bytes: number;
  aborted: boolean;
  finalizing: boolean;
  watchdog: unknown;
  ticker: unknown;
  unlisten: () => void;
  done: Promise<void>;
  resolveDone: () => void;
}

const stopStream = (s: StreamLike | null | undefined) => s?.getTracks().forEach((t) => t.stop());

export class ScreenRecorder {
  private state: "idle" | "starting" | "recording" | "finalizing" = "idle";
  private startedAt = 0;
  private current: Recording | null = null;
  /** Encoder families that failed per frame size, for the page's lifetime. */
  private readonly failed = new Map<string, Set<string>>();

  constructor(private readonly env: ScreenRecorderEnv) {}

  get isRecording(): boolean {
    return this.state !== "idle";
  }

  /** Resolves when the last recording has been finalized (for callers that wait for the file). */
  whenFinished(): Promise<void> {
    return this.current?.done ?? Promise.resolve();
  }

  private say(text: string): void {
    this.env.say(text);
    this.env.log("[Recorder] " + text);
  }

  toggle(): void {
    if (this.state === "idle") {
      void this.start();
      return;
    }
    if (this.env.now() - this.startedAt < KEY_GUARD_MS) {
      this.env.log("[Recorder] ignoring toggle — recording just started");
      return;
    }
    this.stop();
  }

  stop(): void {
    const r = this.current;
    if (!r || this.state !== "recording") return;
    if (r.recorder.state !== "inactive") r.recorder.stop();
    else void this.finalize(r);
  }

  private failedAt(size: string): Set<string> {
    let s = this.failed.get(size);
    if (!s) this.failed.set(size, (s = new Set()));
    return s;
  }

  private remembered(): Record<string, string> {
    try {
      const v = JSON.parse(this.env.storage.getItem(CODEC_CACHE_KEY) ?? "{}");
      return v && typeof v === "object" ? v : {};
    } catch {
      return {};
    }
  }

  private remember(size: string, mime: string | null): void {
    const all = this.remembered();
    if (mime) all[size] = mime;
    else delete all[size];
    this.env.storage.setItem(CODEC_CACHE_KEY, JSON.stringify(all));
  }

  private probe(stream: StreamLike, c: EncoderCandidate): Promise<boolean> {
    return new Promise((resolve) => {
      let rec: RecorderLike;
      try {
        rec = this.env.createRecorder(stream, c.mime, BIT_RATE);
      } catch {
        resolve(false);
        return;
      }
      let done = false;
      const end = (ok: boolean) => {
        if (done) return;
        done = true;
        this.env.clearTimeout(timer);
        rec.ondataavailable = null;
        try {
          if (rec.state !== "inactive") rec.stop();
        } catch {
          /* already stopped */
        }
        resolve(ok);
      };
      const timer = this.env.setTimeout(() => end(false), PROBE_TIMEOUT_MS);
      rec.ondataavailable = (e) => e.data.size > 0 && end(true);
      rec.onerror = () => end(false);
      try {
        rec.start(PROBE_CHUNK_MS);
      } catch {
        end(false);
      }
    });
  }

  /** The encoder for a frame size: the remembered one, else the first candidate whose probe passes. */
  private async chooseEncoder(stream: StreamLike, width: number, height: number): Promise<EncoderCandidate | null> {
    const size = sizeKey(width, height);
    const failed = this.failedAt(size);
    const known = ENCODER_CANDIDATES.find((c) => c.mime === this.remembered()[size]);
    if (known && !failed.has(known.family) && this.env.isTypeSupported(known.mime)) {
      this.env.log(`[Recorder] using cached codec for ${size}: ${known.label}`);
      return known;
    }
    for (const c of ENCODER_CANDIDATES) {
      if (failed.has(c.family) || !this.env.isTypeSupported(c.mime)) continue;
      if (await this.probe(stream, c)) {
        this.remember(size, c.mime);
        this.env.log(`[Recorder] probe: ${c.label} encodes ${size}`);
        return c;
      }
      failed.add(c.family);
      this.env.log(`[Recorder] probe: ${c.label} produced no frames at ${size} — retiring ${c.family}`);
    }
    return null;
  }

  async start(): Promise<void> {
    if (this.state !== "idle") return;
    const canvas = this.env.canvas();
    if (!canvas) return this.say("Nothing to record — join an arena first.");
    if (!this.env.supported()) return this.say("Recording is not supported in this webview.");
    this.state = "starting";
    this.startedAt = this.env.now();
    let capture: StreamLike;
    try {
      capture = this.env.capture(canvas, CAPTURE_FPS);
    } catch (err) {
      this.state = "idle";
      return this.say("Recording failed to start: " + String(err));
    }
    const full = { width: canvas.width, height: canvas.height };
    let size = full;
    let encoder = await this.chooseEncoder(capture, full.width, full.height);
    let mirror: Recording["mirror"] = null;
    let downscaled = false;
    if ((!encoder || encoder.family !== "h264") && needsDownscale(full.width, full.height) && this.env.storage.getItem(NO_DOWNSCALE_KEY) !== "1") {
      const target = downscaleSize(full.width, full.height);
      const m = this.env.makeMirror(capture, target.width, target.height);
      if (!m) this.env.log("[Recorder] downscale mirror unavailable");
      else {
        const small = await this.chooseEncoder(m.stream, target.width, target.height);
        if (small?.family === "h264") {
          this.env.log(`[Recorder] downscaling ${full.width}x${full.height} -> ${sizeKey(target.width, target.height)} for ${small.label}`);
          mirror = m;
          encoder = small;
          size = target;
          downscaled = true;
        } else m.stop();
      }
    }
    if (!encoder) {
      stopStream(capture);
      this.state = "idle";
      return this.say("Recording failed — no encoder on this machine can handle this canvas. Lower Render Scale and try again.");
    }
    const key = sizeKey(size.width, size.height);
    let path: string | null = null;
    try {
      const dir = await this.env.files.join(await this.env.files.videoDir(), RECORDING_FOLDER);
      await this.env.files.mkdir(dir);
      path = await this.env.files.join(dir, recordingFileName(new Date(), encoder.extension));
    } catch {
      this.env.log("[Recorder] could not open an output file, buffering in memory");
    }
    let recorder: RecorderLike;
    try {
      recorder = this.env.createRecorder(mirror?.stream ?? capture, encoder.mime, BIT_RATE);
    } catch (err) {
      mirror?.stop();
      stopStream(capture);
      this.state = "idle";
      return this.say("Recording failed to start: " + String(err));
    }
    const r: Recording = {
      recorder, capture, mirror, encoder, size: key, path, chunks: [], writes: Promise.resolve(), bytes: 0,
      aborted: false, finalizing: false, watchdog: null, ticker: null, unlisten: () => {}, done: Promise.resolve(), resolveDone: () => {},
    };
    r.done = new Promise<void>((resolve) => (r.resolveDone = resolve));
    this.current = r;
    recorder.ondataavailable = (e) => {
      if (!e.data || e.data.size <= 0 || r.aborted) return;
      r.bytes += e.data.size;
      if (r.path) {
        const target = r.path;
        r.writes = r.writes
          .then(async () => this.env.files.append(target, new Uint8Array(await e.data.arrayBuffer())))
          .catch(() => this.env.log("[Recorder] chunk write failed"));
      } else r.chunks.push(e.data);
    };
    recorder.onstop = () => void (r.aborted ? undefined : this.finalize(r));
    recorder.onerror = () => {
      if (r.bytes === 0) return void this.encoderFailed(r, `[Recorder] ${encoder!.label} failed after passing its probe`);
      this.say("Recording error — saving what was captured.");
      this.stop();
    };
    recorder.start(CHUNK_MS);
    this.state = "recording";
    r.unlisten = this.env.keys.listen((e) => {
      const age = this.env.now() - this.startedAt;
      if (e.repeat || age < KEY_GUARD_MS) return this.env.log(`[Recorder] ignoring stop key (repeat=${e.repeat}, age=${Math.round(age)}ms)`);
      this.stop();
    });
    this.env.badge.show(() => this.stop());
    this.env.badge.update(badgeText(0));
    r.ticker = this.env.setInterval(() => this.env.badge.update(badgeText(this.env.now() - this.startedAt)), 500);
    r.watchdog = this.env.setTimeout(() => {
      if (this.current === r && r.bytes === 0) void this.encoderFailed(r, `[Recorder] ${encoder!.label} produced no video after passing its probe`);
    }, WATCHDOG_MS);
    const declined = encoder.family !== "h264" && this.failedAt(key).has("h264");
    this.say(startMessage({ width: size.width, height: size.height, label: encoder.label, downscaledFrom: downscaled ? full : null, h264DeclinedHere: declined }));
  }

  /** An encoder that passed its probe but gives nothing: retire it for this size and start again. */
  private async encoderFailed(r: Recording, line: string): Promise<void> {
    if (r.aborted || r.finalizing) return;
    this.env.log(line);
    r.aborted = true;
    this.failedAt(r.size).add(r.encoder.family);
    this.remember(r.size, null);
    this.release(r);
    try {
      if (r.recorder.state !== "inactive") r.recorder.stop();
    } catch {
      /* already stopped */
    }
    await r.writes;
    if (r.path) await this.env.files.remove(r.path).catch(() => {});
    this.current = null;
    this.state = "idle";
    await this.start();
  }

  private release(r: Recording): void {
    r.unlisten();
    this.env.clearTimeout(r.watchdog);
    this.env.clearInterval(r.ticker);
    r.mirror?.stop();
    stopStream(r.capture);
    this.env.badge.hide();
  }

  private async finalize(r: Recording): Promise<void> {
    if (r.finalizing) return r.done;
    r.finalizing = true;
    this.state = "finalizing";
    await this.finish(r);
    r.resolveDone();
  }

  private async finish(r: Recording): Promise<void> {
    this.release(r);
    await r.writes;
    try {
      if (r.bytes === 0) {
        this.say(`Recording stopped after ${Math.round(this.env.now() - this.startedAt)}ms — nothing was captured, no file written.`);
      } else if (!r.path) {
        this.env.download(new Blob(r.chunks, { type: r.encoder.mime }), recordingFileName(new Date(this.startedAt || Date.now()), r.encoder.extension));
      } else {
        const plan = remuxPlan(r.path, r.encoder.remux);
        this.say("Recording stopped — finalizing…");
        try {
          let saved = await this.env.remux(r.path, plan.dst);
          if (plan.moveOver) {
            await this.env.files.rename(plan.dst, r.path);
            saved = r.path;
          }
          this.say("Saved " + saved);
        } catch (err) {
          this.say(`Saved ${r.path} — raw capture kept (${err instanceof Error ? err.message : String(err)})`);
        }
      }
    } finally {
      this.current = null;
      this.state = "idle";
    }
  }
}
