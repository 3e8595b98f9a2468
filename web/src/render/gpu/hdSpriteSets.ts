// The HD sprite-set manager: loads replacement soldier frames at run time, one set at a time, urgent
// sets first, then queued death animations, then the rest. Works only while the page's switch
// `__hdMan` is true; otherwise every request returns nothing and nothing loads.
import {
  HD_SET_KEYS, hdAnimForColumns, hdDirectionImage, hdFrameGeometry, hdSetFolder, hdSetOfSprite, hdSetOfVehicleType, parseHdManifest,
  type HdAnimName, type HdManifest, type HdSetKey,
} from "./hdSets";

export type HdLoadState = "idle" | "queued" | "loading" | "ready" | "failed";

export interface HdFrame<T> {
  /** The frame's image and column under the assets folder ("hd/man/walk/d03.png#5"): its key in atlas bakes. */
  key: string;
  tex: T;
  lw: number;
  lh: number;
  ox: number;
  oy: number;
  indexed: boolean;
  bandTex?: T;
  recolor?: Record<string, unknown>;
}

/** What the manager needs of the page; tests give their own. */
export interface HdSpriteDeps<I, T> {
  /** The page's switch. */
  active(): boolean;
  /** The asset pack's folder (`get_assets_path`), or null. */
  assetsPath(): Promise<string | null>;
  /** The application store's upscaled-assets folder, or empty. */
  upscaledPath(): string;
  /** The parsed JSON of a file; rejects when it cannot be fetched. */
  fetchJson(path: string): Promise<unknown>;
  /** A decoded image (no premultiplication, no colour conversion); rejects when missing. */
  loadImage(path: string): Promise<I>;
  /** A texture of a part of an image; a band image's texture keeps its bytes as they are. */
  cut(image: I, x: number, y: number, w: number, h: number, nearest: boolean, band?: boolean): Promise<T>;
  pause(ms: number): Promise<void>;
  now(): number;
  log(line: string): void;
  warn(line: string): void;
}

interface SetEntry<T> {
  state: HdLoadState;
  urgent: boolean;
  base: string;
  manifest: HdManifest | null;
  anims: Partial<Record<HdAnimName, (HdFrame<T> | null)[][]>>;
  death: HdLoadState;
}

/** A sprite asked about: its name, rows, logical width and columns. */
export interface HdSpriteQuery { name: string; rowCount: number; width: number; columnCount: number }

export const HD_BATCH_DIRECTIONS = 8;
export const HD_BATCH_PAUSE_MS = 40;
export const HD_MISS_LOG_MS = 2000;

export class HdSpriteSets<I, T> {
  private sets = new Map<HdSetKey, SetEntry<T>>();
  private working = false;
  private lastMissLog = -Infinity;
  /** Resolves when the loader has nothing left to do (for callers that wait for a load). */
  private idleWaiters: (() => void)[] = [];

  constructor(private deps: HdSpriteDeps<I, T>) {
    for (const key of HD_SET_KEYS) this.sets.set(key, { state: "idle", urgent: false, base: "", manifest: null, anims: {}, death: "idle" });
  }

  state(key: HdSetKey): HdLoadState { return this.sets.get(key)!.state; }
  deathState(key: HdSetKey): HdLoadState { return this.sets.get(key)!.death; }

  /** The recolour parameters of the man set when it is a true-colour set. */
  manRecolor(): Record<string, unknown> | null {
    const man = this.sets.get("man")!;
    return man.state === "ready" && man.manifest?.truecolor ? man.manifest.recolor : null;
  }

  /** Queues an idle set (a priority request marks it urgent). */
  request(key: HdSetKey, priority = false): void {
    if (!this.deps.active()) return;
    const s = this.sets.get(key);
    if (!s) return;
    if (s.state === "idle") s.state = "queued";
    if (priority && s.state === "queued") s.urgent = true;
    this.pump();
  }

  /** Queues every set. */
  requestAll(): void {
    for (const key of HD_SET_KEYS) this.request(key);
  }

  /** Failed sets become idle again; failed death animations with a manifest entry are queued again. */
  retryFailed(): void {
    for (const s of this.sets.values()) {
      if (s.state === "failed") Object.assign(s, { state: "idle", urgent: false, base: "", manifest: null, anims: {}, death: "idle" });
      else if (s.death === "failed" && s.manifest?.anims.death) {
        s.death = "queued";
        this.pump();
      }
    }
  }

  /** Waits until the loader is idle. */
  settled(): Promise<void> {
    return this.working ? new Promise((r) => this.idleWaiters.push(r)) : Promise.resolve();
  }

  /**
   * The HD frame standing for frame `index` of a soldier sprite: the vehicle type's set when it is
   * ready, else the sprite's own set; both are asked for urgently.
   */
  frameFor(sprite: HdSpriteQuery, index: number, vehicleType = -1, saturationAdjust = 0): HdFrame<T> | null {
    if (!this.deps.active()) return null;
    const byType = hdSetOfVehicleType(vehicleType, saturationAdjust);
    const own = hdSetOfSprite(sprite.name);
    if (byType) this.request(byType, true);
    this.request(own, true);
    const key = byType && this.state(byType) === "ready" ? byType : own;
    const s = this.sets.get(key)!;
    if (s.state !== "ready" || sprite.rowCount !== 64 || sprite.width !== 128) return null;
    const anim = hdAnimForColumns(sprite.columnCount);
    if (!anim) return null;
    const frames = s.anims[anim];
    if (!frames) {
      if (anim === "death" && s.death === "idle" && s.manifest?.anims.death) {
        s.death = "queued";
        s.urgent = true;
      }
      this.pump();
      return this.miss(sprite, key, index);
    }
    const cols = sprite.columnCount;
    const frame = frames[Math.floor(index / cols)]?.[index % cols] ?? null;
    return frame ?? this.miss(sprite, key, index);
  }

  private miss(sprite: HdSpriteQuery, key: HdSetKey, index: number): null {
    const now = this.deps.now();
    if (now - this.lastMissLog >= HD_MISS_LOG_MS) {
      this.lastMissLog = now;
      this.deps.log(`[HdMan] miss ${sprite.name} frame ${index} (set '${key}')`);
    }
    return null;
  }

  private next(): { key: HdSetKey; death: boolean; urgent: boolean } | null {
    for (const [key, s] of this.sets) if (s.state === "queued" && s.urgent) return { key, death: false, urgent: true };
    for (const [key, s] of this.sets) if (s.state === "ready" && s.death === "queued") return { key, death: true, urgent: s.urgent };
    for (const [key, s] of this.sets) if (s.state === "queued") return { key, death: false, urgent: false };
    return null;
  }

  private pump(): void {
    if (this.working || !this.deps.active()) return;
    this.working = true;
    void (async () => {
      try {
        for (let job = this.next(); job && this.deps.active(); job = this.next()) {
          const s = this.sets.get(job.key)!;
          s.urgent = false;
          if (job.death) await this.loadDeath(job.key, s, job.urgent);
          else await this.loadSet(job.key, s, job.urgent);
        }
      } finally {
        this.working = false;
        for (const w of this.idleWaiters.splice(0)) w();
      }
    })();
  }

  private async loadSet(key: HdSetKey, s: SetEntry<T>, urgent: boolean): Promise<void> {
    s.state = "loading";
    const t0 = this.deps.now();
    const pack = await this.deps.assetsPath().catch(() => null);
    const bases = [pack, this.deps.upscaledPath()].filter((b): b is string => !!b).map((b) => `${b.replace(/[\\/]+$/, "")}/${hdSetFolder(key)}`);
    for (const base of bases) {
      const manifest = parseHdManifest(await this.deps.fetchJson(`${base}/manifest.json`).catch(() => null));
      if (manifest) {
        s.base = base;
        s.manifest = manifest;
        break;
      }
    }
    if (!s.manifest) {
      s.state = "failed";
      if (key === "man") this.deps.warn(`[HdMan] no manifest found under ${bases.join(", ") || "(no folders)"}`);
      return;
    }
    const walk = await this.loadAnim(key, s, "walk", urgent);
    const standing = await this.loadAnim(key, s, "standing", urgent);
    if (!walk && !standing) {
      s.state = "failed";
      return;
    }
    s.state = "ready";
    this.deps.log(`[HdMan] set '${key}': walk+standing ready in ${Math.round(this.deps.now() - t0)}ms`);
    if (s.manifest.anims.death && s.death === "idle") s.death = "queued";
  }

  private async loadDeath(key: HdSetKey, s: SetEntry<T>, urgent: boolean): Promise<void> {
    s.death = "loading";
    s.death = (await this.loadAnim(key, s, "death", urgent)) ? "ready" : "failed";
  }

  /** Loads an animation's directions 8 at a time; true when any frame loaded. */
  private async loadAnim(key: HdSetKey, s: SetEntry<T>, name: HdAnimName, urgent: boolean): Promise<boolean> {
    const m = s.manifest!;
    const anim = m.anims[name];
    if (!anim) return false;
    const nearest = m.indexed && !m.truecolor;
    const out: (HdFrame<T> | null)[][] = Array.from({ length: anim.dirs }, () => new Array(anim.cols).fill(null));
    let loaded = 0;
    for (let first = 0; first < anim.dirs; first += HD_BATCH_DIRECTIONS) {
      if (first > 0 && !urgent) await this.deps.pause(HD_BATCH_PAUSE_MS);
      const dirs = Array.from({ length: Math.min(HD_BATCH_DIRECTIONS, anim.dirs - first) }, (_, i) => first + i);
      await Promise.all(dirs.map(async (d) => {
        try {
          const image = await this.deps.loadImage(`${s.base}/${name}/${hdDirectionImage(d)}`);
          const band = m.truecolor ? await this.deps.loadImage(`${s.base}/${name}/${hdDirectionImage(d, true)}`) : null;
          for (let c = 0; c < anim.cols; c++) {
            const r = anim.frames[d][c];
            if (!r || r.w <= 0 || r.h <= 0) continue;
            const x = c * m.cell + r.x;
            const tex = await this.deps.cut(image, x, r.y, r.w, r.h, nearest);
            const frame: HdFrame<T> = { key: `${hdSetFolder(key)}/${name}/${hdDirectionImage(d)}#${c}`, tex, ...hdFrameGeometry(r, m.cell, m.scale), indexed: m.indexed };
            if (band) {
              frame.bandTex = await this.deps.cut(band, x, r.y, r.w, r.h, true, true);
              frame.recolor = m.recolor ?? undefined;
            }
            out[d][c] = frame;
            loaded++;
          }
        } catch {
          // a direction whose image (or band image) is missing stays empty
        }
      }));
    }
    this.deps.log(`[HdMan] ${name}: ${loaded}/${anim.dirs * anim.cols} HD frames`);
    if (!loaded) return false;
    s.anims[name] = out;
    return true;
  }
}

/** The page's switch (`__hdMan`). */
export const hdSwitchOn = () => (globalThis as { __hdMan?: unknown }).__hdMan === true;
export function setHdSwitch(on: boolean): void {
  (globalThis as { __hdMan?: unknown }).__hdMan = on;
}
