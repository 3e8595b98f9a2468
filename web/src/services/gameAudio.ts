// The game's sound effects: WAV entries of the game's archives, decoded once and played through a
// fixed pool of gain + stereo-pan voices, polyphonic with a voice cap, exclusive per channel, or
// looping per key. Playing never throws to the caller; failures are console warnings.
import type { BatchEntryResult } from "../ipc/rawDecoders";
import type { BatchEntryRequest } from "../ipc/desktopBackend";
import { getPlatformAsync } from "../ipc/platform";
import { extractBloEntryChecked } from "./fileAccess";
import { registerHeapCounter } from "./heapMonitor";

export const GAIN_POOL_SIZE = 48;
const STEAL_FADE_S = 0.015;
const STEAL_STOP_S = 0.02;
const DECODE_GROUP = 4;

interface Voice {
  gain: GainNode;
  panner: StereoPannerNode;
}

interface Playing {
  source: AudioBufferSourceNode;
  voice: Voice;
}

export interface GameAudioDeps {
  createContext(): AudioContext;
  extract(archive: string, entry: string): Promise<Uint8Array>;
  extractBatch(requests: BatchEntryRequest[]): Promise<BatchEntryResult[]>;
  /** Capturing, passive pointer-down and key-down listeners. */
  onUserGesture(fn: () => void): void;
  /** An archive path relative to the install folder, made absolute. */
  resolveInInstall(installFolder: string, archive: string): string;
  yieldToEventLoop(): Promise<void>;
  warn(text: string, err?: unknown): void;
}

const SOUND_PATH = /^(.+?\.blo)(?:\s*[/-]\s*|\s+)(.+?\.wav)$/i;

/** "<archive>.blo" followed by "/", "-" or white space and "<entry>.wav"; else [null, null]. */
export function parseSoundPath(path: string): [string, string] | [null, null] {
  const m = SOUND_PATH.exec(path.trim());
  return m ? [m[1].trim(), m[2].trim()] : [null, null];
}

const cacheKeyOf = (archive: string, entry: string) => `${archive}::${entry}`;
const clampPan = (pan: number) => (Number.isFinite(pan) ? Math.max(-1, Math.min(1, pan)) : 0);

export class GameAudio {
  audioContext: AudioContext | null = null;
  masterVolume = 1;
  morvaskPath = "";
  readonly soundCache = new Map<string, AudioBuffer>();
  readonly polyVoices = new Map<string, Playing[]>();
  polySourceCount = 0;
  readonly exclusiveSources = new Map<string, Playing>();
  readonly loopingSources = new Map<string, Playing & { cacheKey: string }>();
  readonly loopPending = new Set<string>();
  private readonly pool: Voice[] = [];

  constructor(private readonly deps: GameAudioDeps) {}

  initialize(): AudioContext {
    if (this.audioContext) return this.audioContext;
    const ctx = this.deps.createContext();
    this.audioContext = ctx;
    this.deps.onUserGesture(() => this.kickResume());
    for (let i = 0; i < GAIN_POOL_SIZE; i++) this.pool.push(this.makeVoice(ctx));
    registerHeapCounter("audio.soundCache", () => {
      let bytes = 0;
      for (const b of this.soundCache.values()) bytes += b.length * b.numberOfChannels * 4;
      return { count: this.soundCache.size, bytes };
    });
    registerHeapCounter("audio.voices", () => this.polySourceCount + this.exclusiveSources.size + this.loopingSources.size);
    return ctx;
  }

  setMorvaskPath(path: string): void {
    this.morvaskPath = path;
  }

  setMasterVolume(v: number): void {
    this.masterVolume = Number.isFinite(v) ? Math.max(0, Math.min(1, v)) : this.masterVolume;
  }

  kickResume(): void {
    void this.resume();
  }

  async resume(): Promise<void> {
    const ctx = this.initialize();
    if (ctx.state !== "suspended") return;
    try {
      await ctx.resume();
    } catch {
      // Still waiting for a user gesture.
    }
  }

  private makeVoice(ctx: AudioContext): Voice {
    const gain = ctx.createGain();
    const panner = ctx.createStereoPanner();
    gain.connect(panner);
    return { gain, panner };
  }

  private takeVoice(volume: number, pan: number): Voice {
    const ctx = this.initialize();
    const voice = this.pool.pop() ?? this.makeVoice(ctx);
    voice.gain.gain.cancelScheduledValues(0);
    voice.gain.gain.value = this.masterVolume * volume;
    voice.panner.pan.value = clampPan(pan);
    voice.panner.connect(ctx.destination);
    return voice;
  }

  private returnVoice(voice: Voice): void {
    voice.panner.disconnect();
    if (this.pool.length < GAIN_POOL_SIZE) this.pool.push(voice);
  }

  private start(buffer: AudioBuffer, volume: number, pan: number, loop: boolean, ended: (p: Playing) => void): Playing {
    const ctx = this.initialize();
    const voice = this.takeVoice(volume, pan);
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.loop = loop;
    source.connect(voice.gain);
    const playing = { source, voice };
    source.onended = () => {
      source.disconnect();
      this.returnVoice(voice);
      ended(playing);
    };
    source.start();
    return playing;
  }

  /** Stops at once; the voice goes back to the pool now. */
  private stopNow(p: Playing): void {
    p.source.onended = null;
    try {
      p.source.stop();
    } catch {
      // Already stopped.
    }
    p.source.disconnect();
    this.returnVoice(p.voice);
  }

  private steal(p: Playing): void {
    const ctx = this.initialize();
    const t = ctx.currentTime;
    const g = p.voice.gain.gain;
    g.cancelScheduledValues(t);
    g.setValueAtTime(g.value, t);
    g.linearRampToValueAtTime(0, t + STEAL_FADE_S);
    p.source.stop(t + STEAL_STOP_S);
  }

  private running(): boolean {
    const ctx = this.initialize();
    if (ctx.state === "running") return true;
    this.kickResume();
    return false;
  }

  private async decode(bytes: Uint8Array): Promise<AudioBuffer> {
    return this.initialize().decodeAudioData(bytes.slice().buffer);
  }

  private async loadEntry(archive: string, entry: string): Promise<AudioBuffer> {
    const key = cacheKeyOf(archive, entry);
    const cached = this.soundCache.get(key);
    if (cached) return cached;
    const buffer = await this.decode(await this.deps.extract(archive, entry));
    this.soundCache.set(key, buffer);
    return buffer;
  }

  async loadSound(path: string): Promise<void> {
    if (this.soundCache.has(path)) return;
    const [archive, entry] = parseSoundPath(path);
    if (!archive || !this.morvaskPath) return;
    try {
      const bytes = await this.deps.extract(this.deps.resolveInInstall(this.morvaskPath, archive), entry);
      this.soundCache.set(path, await this.decode(bytes));
    } catch (err) {
      this.deps.warn(`[GameAudio] Failed to load ${path}:`, err);
    }
  }

  play(path: string, volume = 1, pan = 0): void {
    const buffer = this.soundCache.get(path);
    if (!buffer) {
      void this.loadSound(path);
      return;
    }
    this.startPoly(path, buffer, volume, pan);
  }

  private startPoly(key: string, buffer: AudioBuffer, volume: number, pan: number): void {
    const list = this.polyVoices.get(key) ?? [];
    this.polyVoices.set(key, list);
    this.polySourceCount++;
    const playing = this.start(buffer, volume, pan, false, (p) => {
      this.polySourceCount--;
      const at = list.indexOf(p);
      if (at >= 0) list.splice(at, 1);
      if (list.length === 0 && this.polyVoices.get(key) === list) this.polyVoices.delete(key);
    });
    list.push(playing);
  }

  playCached(archive: string, entry: string, volume = 1, maxVoices = 0, pan = 0): boolean {
    if (!this.running()) return false;
    const key = cacheKeyOf(archive, entry);
    const buffer = this.soundCache.get(key);
    if (!buffer) return false;
    if (maxVoices > 0) {
      const list = this.polyVoices.get(key) ?? [];
      // Stolen voices leave the list now and fade out; they count down when they end.
      while (list.length >= maxVoices) this.steal(list.shift()!);
    }
    this.startPoly(key, buffer, volume, pan);
    return true;
  }

  playCachedExclusive(archive: string, entry: string, volume: number, channelKey: string, pan = 0): boolean {
    if (!this.running()) return false;
    const buffer = this.soundCache.get(cacheKeyOf(archive, entry));
    if (!buffer) return false;
    this.stopExclusive(channelKey);
    const playing = this.start(buffer, volume, pan, false, (p) => {
      if (this.exclusiveSources.get(channelKey) === p) this.exclusiveSources.delete(channelKey);
    });
    this.exclusiveSources.set(channelKey, playing);
    return true;
  }

  stopExclusive(channelKey: string): void {
    const current = this.exclusiveSources.get(channelKey);
    if (!current) return;
    this.exclusiveSources.delete(channelKey);
    this.stopNow(current);
  }

  playLooping(archive: string, entry: string, volume: number, loopKey: string, pan = 0): boolean {
    if (!this.running()) return false;
    const cacheKey = cacheKeyOf(archive, entry);
    const buffer = this.soundCache.get(cacheKey);
    if (!buffer) return false;
    const current = this.loopingSources.get(loopKey);
    if (current && current.cacheKey === cacheKey) {
      current.voice.gain.gain.value = this.masterVolume * volume;
      current.voice.panner.pan.value = clampPan(pan);
      return true;
    }
    if (current) this.stopLoop(loopKey);
    const playing = this.start(buffer, volume, pan, true, (p) => {
      if (this.loopingSources.get(loopKey)?.source === p.source) this.loopingSources.delete(loopKey);
    });
    this.loopingSources.set(loopKey, { ...playing, cacheKey });
    return true;
  }

  async startLoopFromBlo(archive: string, entry: string, volume: number, loopKey: string, pan = 0): Promise<void> {
    if (this.soundCache.has(cacheKeyOf(archive, entry))) {
      if (!this.playLooping(archive, entry, volume, loopKey, pan)) await this.resumeThenLoop(archive, entry, volume, loopKey, pan);
      return;
    }
    if (this.loopPending.has(loopKey)) return;
    this.loopPending.add(loopKey);
    try {
      await this.loadEntry(archive, entry);
    } catch (err) {
      this.loopPending.delete(loopKey);
      this.deps.warn(`[GameAudio] Failed to load loop ${archive}/${entry}:`, err);
      return;
    }
    // A loop stopped while it loaded stays stopped.
    if (!this.loopPending.delete(loopKey)) return;
    if (!this.playLooping(archive, entry, volume, loopKey, pan)) await this.resumeThenLoop(archive, entry, volume, loopKey, pan);
  }

  private async resumeThenLoop(archive: string, entry: string, volume: number, loopKey: string, pan: number): Promise<void> {
    await this.resume();
    this.playLooping(archive, entry, volume, loopKey, pan);
  }

  stopLoop(loopKey: string): void {
    this.loopPending.delete(loopKey);
    const current = this.loopingSources.get(loopKey);
    if (!current) return;
    this.loopingSources.delete(loopKey);
    this.stopNow(current);
  }

  stopLoopsExcept(prefix: string, keep: Iterable<string> = []): void {
    const kept = new Set(keep);
    for (const key of [...this.loopingSources.keys(), ...this.loopPending]) {
      if (key.startsWith(prefix) && !kept.has(key)) this.stopLoop(key);
    }
  }

  isLooping(loopKey: string): boolean {
    return this.loopingSources.has(loopKey) || this.loopPending.has(loopKey);
  }

  async playFromBlo(archive: string, entry: string, volume = 1, maxVoices = 0, pan = 0): Promise<void> {
    if (this.playCached(archive, entry, volume, maxVoices, pan)) return;
    let buffer: AudioBuffer;
    try {
      buffer = await this.loadEntry(archive, entry);
    } catch (err) {
      this.deps.warn(`[GameAudio] Failed to play ${archive}/${entry}:`, err);
      return;
    }
    await this.resume();
    if (this.playCached(archive, entry, volume, maxVoices, pan)) return;
    this.start(buffer, volume, pan, false, () => undefined);
  }

  /** Plays an archive sound whose bytes the caller already read; decoded once under the same key. */
  async playEntryBytes(archive: string, entry: string, bytes: Uint8Array, volume = 1, pan = 0): Promise<void> {
    const key = cacheKeyOf(archive, entry);
    if (!this.soundCache.has(key)) this.soundCache.set(key, await this.decode(bytes));
    await this.resume();
    this.startPoly(key, this.soundCache.get(key)!, volume, pan);
  }

  async preloadSounds(paths: readonly string[]): Promise<void> {
    await Promise.all(paths.filter((p) => !this.soundCache.has(p)).map((p) => this.loadSound(p)));
  }

  preloadFromBlo(archive: string, entry: string): Promise<void> {
    return this.preloadFromBloBatch([{ bloPath: archive, entryName: entry }]);
  }

  async preloadFromBloBatch(list: readonly { bloPath: string; entryName: string }[]): Promise<void> {
    const wanted = list.filter((s) => !this.soundCache.has(cacheKeyOf(s.bloPath, s.entryName)));
    if (wanted.length === 0) return;
    let results: BatchEntryResult[];
    try {
      results = await this.deps.extractBatch(wanted.map((s, index) => ({ blo_path: s.bloPath, entry_name: s.entryName, index })));
    } catch (err) {
      this.deps.warn("[GameAudio] Batch extract failed:", err);
      return;
    }
    const ok = results.filter((r) => r.success && r.data && wanted[r.index]);
    for (let i = 0; i < ok.length; i += DECODE_GROUP) {
      await Promise.all(
        ok.slice(i, i + DECODE_GROUP).map(async (r) => {
          const s = wanted[r.index];
          try {
            this.soundCache.set(cacheKeyOf(s.bloPath, s.entryName), await this.decode(r.data!));
          } catch {
            // An entry that does not decode is left out.
          }
        }),
      );
      if (i + DECODE_GROUP < ok.length) await this.deps.yieldToEventLoop();
    }
  }
}

let engine: GameAudio | null = null;

/** The window's engine, created on the first call. */
export function getGameAudio(): GameAudio {
  engine ??= new GameAudio({
    createContext: () => new AudioContext(),
    extract: extractBloEntryChecked,
    extractBatch: async (requests) => (await getPlatformAsync()).extractBloEntriesBatch(requests),
    onUserGesture: (fn) => {
      for (const type of ["pointerdown", "keydown"]) window.addEventListener(type, fn, { capture: true, passive: true });
    },
    resolveInInstall: (folder, archive) =>
      /^([a-z]:[\\/]|[\\/])/i.test(archive) ? archive : `${folder.replace(/[\\/]+$/, "")}/${archive.replace(/^[\\/]+/, "")}`,
    yieldToEventLoop: () => new Promise((r) => setTimeout(r, 0)),
    warn: (text, err) => console.warn(text, err),
  });
  return engine;
}

export function playGameSound(key: string, volume = 1): void {
  getGameAudio().play(key, volume);
}
