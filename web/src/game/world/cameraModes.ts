// Camera behaviour over time: zoom animations and banners, the threat-driven combat zoom, and the
// spectator camera (follow easing, free pan, the automatic director and its picture-in-picture).
import { clampZoom, ZOOM_MAX, ZOOM_MIN } from "../camera";
import { SPECTATOR_ZOOM_LEVELS } from "./viewControls";

export const easeOutCubic = (t: number) => 1 - (1 - Math.min(1, Math.max(0, t))) ** 3;

export interface ZoomAnimation { from: number; to: number; startMs: number; ms: number }

/** The animated zoom now and whether the animation is over. */
export function animatedZoom(a: ZoomAnimation, now: number): { zoom: number; done: boolean } {
  const t = a.ms > 0 ? (now - a.startMs) / a.ms : 1;
  return { zoom: a.from + (a.to - a.from) * easeOutCubic(t), done: t >= 1 };
}

export const BANNER_SHOW_MS = 1200;
export const BANNER_FADE_MS = 400;

/** Opacity of a camera banner shown at `shownAt`: full, then fading out; 0 when gone. */
export function bannerAlpha(shownAt: number, now: number): number {
  const t = now - shownAt;
  if (!(t >= 0)) return 0;
  if (t <= BANNER_SHOW_MS) return 1;
  return Math.max(0, 1 - (t - BANNER_SHOW_MS) / BANNER_FADE_MS);
}

export interface Seen { x: number; y: number }

const CONE_HALF_RAD = (25 * Math.PI) / 180 / 2;

/**
 * Centered mode's threat: the kept one while it stays within the vision range, else the nearest enemy
 * within the range (at most 1600 px) inside a 25 degree cone ahead; -1 when none.
 */
export function centeredThreat(px: number, py: number, heading: number, enemies: readonly (Seen | null)[], kept: number, visionPx: number): number {
  const range = Math.min(1600, visionPx > 0 ? visionPx : 1600);
  const k = kept >= 0 ? enemies[kept] : null;
  if (k && Math.hypot(k.x - px, k.y - py) <= range) return kept;
  let best = -1, bestD = range;
  enemies.forEach((e, i) => {
    if (!e) return;
    const d = Math.hypot(e.x - px, e.y - py);
    const off = Math.atan2(e.y - py, e.x - px) - heading;
    if (d <= bestD && Math.abs(Math.atan2(Math.sin(off), Math.cos(off))) <= CONE_HALF_RAD) { best = i; bestD = d; }
  });
  return best;
}

/**
 * Centered mode's zoom: from anchor + 0.25 down to anchor − 0.5 in steps of 0.25, the first level at which
 * player and threat both fit within 80 % of the screen with the view shifted 65 % toward the threat.
 */
export function centeredZoomLevel(anchor: number, dx: number, dy: number, viewW: number, viewH: number): number {
  const half = Math.min(viewW, viewH) / 2;
  let z = anchor + 0.25;
  for (; z > anchor - 0.5 + 1e-9; z -= 0.25) {
    const shift = 0.65 * half; // the look-ahead toward the threat, on screen
    const d = Math.hypot(dx, dy);
    const ux = d > 0 ? dx / d : 0, uy = d > 0 ? dy / d : 0;
    const sx = Math.abs(dx * z - ux * shift), sy = Math.abs(dy * z - uy * shift);
    if (sx <= 0.8 * (viewW / 2) && sy <= 0.8 * (viewH / 2)) break;
  }
  return clampZoom(Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, z)));
}

/** A level change must persist this long before the zoom follows it. */
export const LEVEL_PERSIST_MS = 700;

export class LevelHold {
  level = NaN;
  private cand = NaN;
  private since = 0;
  /** Feeds the wanted level; returns the level in force. */
  feed(want: number, now: number): number {
    if (Number.isNaN(this.level)) return (this.level = want);
    if (want === this.level) { this.cand = NaN; return this.level; }
    if (want !== this.cand) { this.cand = want; this.since = now; }
    else if (now - this.since >= LEVEL_PERSIST_MS) { this.level = want; this.cand = NaN; }
    return this.level;
  }
}

/** Easing rate of the centered zoom by the threat's distance. */
export const centeredEaseRate = (d: number) => 1.2 * (1 - 0.7 * Math.min(1, Math.max(0, (d - 200) / 1000)));

// ---- spectator --------------------------------------------------------------------------------

export type EaseStyle = "quart" | "cubic" | string;

/** Follow easing of the spectator camera: 5 (quart), 6.3 (cubic), else 7.7; null = jump (no smoothing wanted). */
export const followRate = (style: EaseStyle, smooth: boolean): number | null => (!smooth ? null : style === "quart" ? 5 : style === "cubic" ? 6.3 : 7.7);

/** Free-camera pan speed in px/s: 300, ×4 with Shift, ×0.25 with Ctrl, scaled by the speed setting. */
export const panSpeed = (shift: boolean, ctrl: boolean, speedSetting = 1) => 300 * (shift ? 4 : 1) * (ctrl ? 0.25 : 1) * (speedSetting > 0 ? speedSetting : 1);

/** A middle-button pan keeps its velocity after release and decays with e^(-6t). */
export const decayPan = (v: { x: number; y: number }, dtMs: number) => {
  const f = Math.exp((-6 * Math.max(0, dtMs)) / 1000);
  return { x: v.x * f, y: v.y * f };
};

export interface Actor { x: number; y: number; alive: boolean; hitRecently: boolean; deadRemainingFraction?: number }

/**
 * The director's focus: the weighted centre of the actors. A living actor weighs 1 plus 1 − d/420 per
 * neighbour within 420 px, plus 3 when hit recently; a dead one within the last 30 % of its respawn delay
 * weighs 6 × the remaining fraction; other dead actors do not count.
 */
export function directorFocus(actors: readonly Actor[]): { x: number; y: number } | null {
  let sx = 0, sy = 0, sw = 0;
  for (const a of actors) {
    let wgt = 0;
    if (a.alive) {
      wgt = 1;
      for (const b of actors) {
        if (b === a || !b.alive) continue;
        const d = Math.hypot(b.x - a.x, b.y - a.y);
        if (d < 420) wgt += 1 - d / 420;
      }
      if (a.hitRecently) wgt += 3;
    } else if (a.deadRemainingFraction !== undefined && a.deadRemainingFraction <= 0.3) wgt = 6 * Math.max(0, a.deadRemainingFraction);
    if (wgt <= 0) continue;
    sx += a.x * wgt;
    sy += a.y * wgt;
    sw += wgt;
  }
  return sw > 0 ? { x: sx / sw, y: sy / sw } : null;
}

/** The director's zoom level changes at most every 2500 ms, and only by more than 12 %. */
export class DirectorZoom {
  zoom: number = SPECTATOR_ZOOM_LEVELS[SPECTATOR_ZOOM_LEVELS.length - 1];
  private changedAt = -Infinity;
  feed(want: number, now: number): number {
    if (now - this.changedAt < 2500 || Math.abs(want - this.zoom) / this.zoom <= 0.12) return this.zoom;
    this.zoom = want;
    this.changedAt = now;
    return this.zoom;
  }
}

/** The director's spring pan: velocity toward the focus at rate 0.02 × zoom speed, smoothed by 0.06. */
export function springPan(cam: { x: number; y: number }, vel: { x: number; y: number }, focus: { x: number; y: number }, zoomSpeed = 1) {
  const rate = 0.02 * (zoomSpeed > 0 ? zoomSpeed : 1);
  vel.x += ((focus.x - cam.x) * rate - vel.x) * 0.06;
  vel.y += ((focus.y - cam.y) * rate - vel.y) * 0.06;
  cam.x += vel.x;
  cam.y += vel.y;
}

/** The "Incoming" picture-in-picture: the nearest actor just outside the view (within 1.5 half-widths); -1 when none. */
export function incomingActor(cam: { x: number; y: number }, halfW: number, halfH: number, actors: readonly { x: number; y: number; alive: boolean }[]): number {
  let best = -1, bestD = Infinity;
  actors.forEach((a, i) => {
    if (!a.alive) return;
    const dx = Math.abs(a.x - cam.x), dy = Math.abs(a.y - cam.y);
    const outside = dx > halfW || dy > halfH;
    const near = dx <= 1.5 * halfW && dy <= 1.5 * halfH;
    const d = Math.hypot(dx, dy);
    if (outside && near && d < bestD) { best = i; bestD = d; }
  });
  return best;
}

export const PIP_SLOT = 999999;
export const PIP_ZOOM = 0.8;

/** Picture-in-picture opacity: fades in at 2 per second, out at 3 per second. */
export const pipFade = (alpha: number, shown: boolean, dtMs: number) =>
  Math.min(1, Math.max(0, alpha + (shown ? 2 : -3) * (Math.max(0, dtMs) / 1000)));
