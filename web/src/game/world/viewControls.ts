// Zoom wheel, zoom modes of the adaptive camera key, and the look-ahead (view offset) follow.
import { clampZoom, WHEEL_FACTOR, ZOOM_MAX, ZOOM_MIN } from "../camera";

export const ZOOM_STORAGE_KEY = "morvask-zpk-studio-zoom";
export const FINE_WHEEL_FACTOR = 1.02;
export const DOUBLE_TAP_MS = 350;
export const HOLD_MS = 360;
export const OFFSET_DOUBLE_PRESS_MS = 300;

/** One wheel notch: deltaY < 0 zooms in. Ctrl gives the fine step. */
export function wheelZoom(zoom: number, deltaY: number, ctrl: boolean): number {
  const f = ctrl ? FINE_WHEEL_FACTOR : WHEEL_FACTOR;
  if (!Number.isFinite(deltaY) || deltaY === 0) return clampZoom(zoom);
  return clampZoom(deltaY < 0 ? zoom * f : zoom / f);
}

export function loadSavedZoom(storage: Pick<Storage, "getItem"> | null): number | null {
  const v = Number(storage?.getItem(ZOOM_STORAGE_KEY) ?? NaN);
  return v >= 0.1 && v <= 10 ? v : null;
}

export function saveZoom(storage: Pick<Storage, "setItem"> | null, zoom: number) {
  try {
    storage?.setItem(ZOOM_STORAGE_KEY, String(clampZoom(zoom)));
  } catch {
    // storage full or unavailable: the zoom just is not remembered
  }
}

/** Follow rate of the look-ahead offset for the view-adjust speed setting (1..20). */
export function viewAdjustRate(speed: number): number {
  const s = Math.min(1, Math.max(0, ((Number.isFinite(speed) ? speed : 1) - 1) / 19));
  return 3 / (3.5 * Math.pow(0.75 / 3.5, s));
}

/** Fraction of the way an eased value moves this frame (dt capped at 100 ms). */
export const easeFactor = (rate: number, dtMs: number) => 1 - Math.exp(-rate * Math.min(100, Math.max(0, dtMs)) / 1000);

export interface LookAheadInput {
  viewOffsetPercent: number; viewW: number; viewH: number; zoom: number;
  /** Direction of the look-ahead (mouse or heading), radians. */
  angle: number;
}

export function lookAheadTarget(i: LookAheadInput): { x: number; y: number } {
  const len = (Math.min(100, Math.max(0, i.viewOffsetPercent)) / 100) * (Math.min(i.viewW, i.viewH) / 2) / (i.zoom > 0 ? i.zoom : 1);
  return { x: Math.cos(i.angle) * len, y: Math.sin(i.angle) * len };
}

/** Moves the offset toward the target; a jump of the player by more than 256 px sets it at once. */
export function followOffset(cur: { x: number; y: number }, target: { x: number; y: number }, speed: number, dtMs: number, playerJump: number) {
  if (playerJump > 256) return { ...target };
  const f = easeFactor(viewAdjustRate(speed), dtMs);
  return { x: cur.x + (target.x - cur.x) * f, y: cur.y + (target.y - cur.y) * f };
}

export type ZoomModeName = "off" | "centered" | "dynamic";
export interface ZoomMode { mode: ZoomModeName; prevZoom: number; prevViewPct: number; anchorZoom: number }
export interface ZoomAction { banner: string; targetZoom?: number; viewPct?: number; animateMs?: number }

export const newZoomMode = (): ZoomMode => ({ mode: "off", prevZoom: 1, prevViewPct: 0, anchorZoom: 1 });

/** Cycles off → centered → dynamic → off. */
export function cycleZoomMode(m: ZoomMode, targetZoom: number, viewPct: number, spectatorZoomMs: number): ZoomAction {
  if (m.mode === "off") {
    m.mode = "centered";
    m.prevZoom = targetZoom;
    m.prevViewPct = viewPct;
    m.anchorZoom = Math.min(ZOOM_MAX, targetZoom * WHEEL_FACTOR ** 3);
    return { banner: "COMBAT ZOOM", targetZoom: m.anchorZoom, viewPct: 0, animateMs: Math.max(300, spectatorZoomMs) };
  }
  if (m.mode === "centered") {
    m.mode = "dynamic";
    return { banner: "DYNAMIC ZOOM" };
  }
  m.mode = "off";
  return { banner: "ZOOM RESTORED", targetZoom: m.prevZoom, viewPct: m.prevViewPct, animateMs: Math.max(300, spectatorZoomMs) };
}

export const singleTapAction = (m: ZoomMode): ZoomAction => (m.mode === "off" ? { banner: "CENTERED", viewPct: 0 } : { banner: "REFOCUS" });
export const overviewZoom = (savedZoom: number) => Math.max(ZOOM_MIN, savedZoom / WHEEL_FACTOR ** 3);

export type AdaptiveKeyResult = "double" | "single" | "holdStart" | "holdEnd" | null;

/**
 * The adaptive camera key: a second press within 350 ms is a double tap (and cancels the single tap),
 * a press held 360 ms is an overview hold, a lone short tap is reported once 350 ms have passed.
 */
export class AdaptiveKey {
  private downAt = -1;
  private lastTapAt = -Infinity;
  private pendingSingle = false;
  private holding = false;
  private downIsSecond = false;

  press(now: number): AdaptiveKeyResult {
    if (this.downAt >= 0) return null;
    this.downAt = now;
    if (this.pendingSingle && now - this.lastTapAt <= DOUBLE_TAP_MS) {
      this.pendingSingle = false;
      this.downIsSecond = true;
      return "double";
    }
    this.downIsSecond = false;
    return null;
  }

  release(now: number): AdaptiveKeyResult {
    if (this.downAt < 0) return null;
    this.downAt = -1;
    if (this.holding) {
      this.holding = false;
      return "holdEnd";
    }
    if (!this.downIsSecond) {
      this.pendingSingle = true;
      this.lastTapAt = now;
    }
    return null;
  }

  /** Called every frame. */
  tick(now: number): AdaptiveKeyResult {
    if (this.downAt >= 0 && !this.holding && !this.downIsSecond && now - this.downAt >= HOLD_MS) {
      this.holding = true;
      return "holdStart";
    }
    if (this.pendingSingle && now - this.lastTapAt > DOUBLE_TAP_MS) {
      this.pendingSingle = false;
      return "single";
    }
    return null;
  }
}

/** Home / Insert: held they move the offset at 300 %/s; a double press within 300 ms jumps to 100 / 0. */
export class OffsetKey {
  private lastPress = new Map<string, number>();
  press(key: "Home" | "Insert", now: number, pct: number): number {
    const prev = this.lastPress.get(key);
    this.lastPress.set(key, now);
    if (prev !== undefined && now - prev <= OFFSET_DOUBLE_PRESS_MS) return key === "Home" ? 100 : 0;
    return pct;
  }
  static held(key: "Home" | "Insert", pct: number, dtMs: number): number {
    const d = (300 * Math.max(0, Math.min(100, dtMs))) / 1000;
    return Math.min(100, Math.max(0, pct + (key === "Home" ? d : -d)));
  }
}

/** Zoom easing toward the target: rate 3 in the dynamic modes, else 8 (dt capped at 100 ms). */
export const easeZoom = (zoom: number, target: number, dtMs: number, dynamic: boolean) => zoom + (target - zoom) * easeFactor(dynamic ? 3 : 8, dtMs);

export interface ThreatState { idx: number; candIdx: number; candSinceMs: number; lostSinceMs: number }
export const newThreatState = (): ThreatState => ({ idx: -1, candIdx: -1, candSinceMs: 0, lostSinceMs: -1 });

/**
 * Dynamic-mode threat: the nearest visible enemy within 1400 px; a nearer candidate (below 0.65 × the
 * current distance) takes over after 1000 ms; a lost threat is kept for 600 ms.
 */
export function updateThreat(s: ThreatState, now: number, distances: readonly number[]): number {
  let nearest = -1;
  for (let i = 0; i < distances.length; i++) if (distances[i] <= 1400 && (nearest < 0 || distances[i] < distances[nearest])) nearest = i;
  const cur = s.idx >= 0 && s.idx < distances.length && distances[s.idx] <= 1400 ? distances[s.idx] : Infinity;
  if (s.idx >= 0 && cur === Infinity) {
    if (s.lostSinceMs < 0) s.lostSinceMs = now;
    if (now - s.lostSinceMs < 600) return s.idx;
    s.idx = -1;
  }
  s.lostSinceMs = -1;
  if (s.idx < 0) {
    s.idx = nearest;
    s.candIdx = -1;
    return s.idx;
  }
  if (nearest >= 0 && nearest !== s.idx && distances[nearest] < 0.65 * cur) {
    if (s.candIdx !== nearest) {
      s.candIdx = nearest;
      s.candSinceMs = now;
    } else if (now - s.candSinceMs >= 1000) {
      s.idx = nearest;
      s.candIdx = -1;
    }
  } else s.candIdx = -1;
  return s.idx;
}

/** Automatic dynamic zoom framing the player and an enemy at distance d; small changes (< 3 %) are ignored. */
export function autoDynamicZoom(current: number, d: number, viewW: number, viewH: number): number {
  const fit = Math.min(viewW, viewH) / Math.max(1, d * 1.35 * 2);
  const limit = 1.5 - 0.7 * Math.min(1, Math.max(0, (d - 100) / 300));
  const z = Math.max(0.3, Math.min(fit, limit));
  return Math.abs(z - current) / (current > 0 ? current : 1) < 0.03 ? current : z;
}

export const SPECTATOR_ZOOM_LEVELS = [0.35, 0.45, 0.6, 0.8, 1] as const;

/** The spectator director's zoom: the largest level that fits the 80th-percentile spread with a 1.35 margin. */
export function spectatorZoomLevel(distancesFromFocus: readonly number[], viewW: number, viewH: number): number {
  if (!distancesFromFocus.length) return 1;
  const sorted = [...distancesFromFocus].sort((a, b) => a - b);
  const p80 = sorted[Math.floor((sorted.length - 1) * 0.8)];
  const need = p80 * 1.35;
  for (let i = SPECTATOR_ZOOM_LEVELS.length - 1; i >= 0; i--) {
    const z = SPECTATOR_ZOOM_LEVELS[i];
    if (need * z <= Math.min(viewW, viewH) / 2) return z;
  }
  return SPECTATOR_ZOOM_LEVELS[0];
}
