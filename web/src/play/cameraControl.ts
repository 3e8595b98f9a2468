// The camera after each step: the look-ahead offset toward the aim (Home / Insert, presets), zoom easing
// and animations, the adaptive camera key's zoom modes with their banners, the threat-driven combat
// zoom, the automatic dynamic zoom, and the spectator camera (follow, free pan, director, picture-in-picture).
import { clampZoom } from "../game/camera";
import type { KeyBinding } from "../keys/keyBindings";
import { actionFor } from "../game/world/inputState";
import {
  animatedZoom, bannerAlpha, centeredEaseRate, centeredThreat, centeredZoomLevel, decayPan, DirectorZoom, directorFocus, followRate,
  incomingActor, LevelHold, panSpeed, pipFade, springPan, type ZoomAnimation,
} from "../game/world/cameraModes";
import {
  AdaptiveKey, autoDynamicZoom, cycleZoomMode, easeFactor, easeZoom, followOffset, lookAheadTarget, newThreatState, newZoomMode, OffsetKey,
  overviewZoom, singleTapAction, spectatorZoomLevel, updateThreat, type ThreatState, type ZoomAction, type ZoomMode,
} from "../game/world/viewControls";
import type { GameWorld } from "./gameWorld";
import { listenerView } from "./mapObjectState";
import { TILE_PX } from "../game/terrain";

export interface CameraOptions {
  /** Automatic dynamic zoom with the target lock. */
  showDynamicZoom: boolean;
  /** View offset presets (Alt+1..4), percent. */
  presets: [number, number, number, number];
  spectatorZoomMs: number;
  /** Spectator follow easing style and whether it is smoothed (slow pan, orbit or auto camera). */
  followStyle: string;
  smoothFollow: boolean;
  /** Spectator pan speed factor and zoom speed factor. */
  panSpeed: number;
  zoomSpeed: number;
  /** Seconds between the director's steps to the next player (at least 2). */
  cycleInterval: number;
  /** The automatic spectator director. */
  autoCamera: boolean;
}

export interface SpectatorCam {
  /** Dummy index followed, -1 for the camera's own spot. */
  follow: number;
  /** `cine`: the pan comes from the cinematic controls (Ctrl + arrows, the slow dolly). */
  keys: { up: boolean; down: boolean; left: boolean; right: boolean; shift: boolean; ctrl: boolean; cine?: boolean };
  /** A cinematic zoom key held: 1 in, -1 out, 0 none. */
  zoomHold?: number;
  /** "Follow Projectile": the dummy whose next shot (spawned at or after serial `after`) the camera follows; `serial` once found. */
  shotOf?: { idx: number; after: number; serial: number; allows?: (itemId: number) => boolean } | null;
  panVel: { x: number; y: number };
  /** Middle-button drag: last screen point while held. */
  drag: { x: number; y: number } | null;
  dirFocus: { x: number; y: number } | null;
  dirFocusAt: number;
  dirZoom: DirectorZoom;
  dirVel: { x: number; y: number };
  cycleAt: number;
  pip: { idx: number; alpha: number };
  /** The spectator camera's own spot (the step puts the world camera on the player each frame). */
  x: number; y: number;
}

interface CameraState {
  viewPct: number; speed: number; offset: { x: number; y: number }; keys: OffsetKey; held: Set<"Home" | "Insert">; lastX: number; lastY: number;
  adaptive: AdaptiveKey; zoomMode: ZoomMode; overviewFrom: number; overview: boolean;
  /** The last camera banner ("COMBAT ZOOM", …) and when it was shown. */
  banner: string; bannerAt: number;
  /** What the overlay draws: the banner's text and opacity, null when gone. */
  bannerShown: { text: string; alpha: number } | null;
  targetZoom: number; lastZoomSet: number; anim: ZoomAnimation | null; lastManualZoomMs: number;
  threat: ThreatState; centeredIdx: number; level: LevelHold; threatDist: number;
  options: CameraOptions;
  spec: SpectatorCam;
  onChange: () => void;
  /** Keeps the view offset the player set (the chat store's setting). */
  storeViewPct: (pct: number) => void;
}
const states = new WeakMap<GameWorld, CameraState>();

export const defaultCameraOptions = (): CameraOptions => ({
  showDynamicZoom: false, presets: [0, 25, 50, 75], spectatorZoomMs: 300, followStyle: "cubic", smoothFollow: true, panSpeed: 1, zoomSpeed: 1,
  cycleInterval: 10, autoCamera: false,
});

export function cameraState(w: GameWorld): CameraState {
  let s = states.get(w);
  if (!s) states.set(w, (s = {
    viewPct: 0, speed: 8, offset: { x: 0, y: 0 }, keys: new OffsetKey(), held: new Set(), lastX: NaN, lastY: NaN,
    adaptive: new AdaptiveKey(), zoomMode: newZoomMode(), overviewFrom: 0, overview: false, banner: "", bannerAt: -Infinity, bannerShown: null,
    targetZoom: w.camera.zoom, lastZoomSet: w.camera.zoom, anim: null, lastManualZoomMs: -Infinity,
    threat: newThreatState(), centeredIdx: -1, level: new LevelHold(), threatDist: 0,
    options: defaultCameraOptions(),
    spec: {
      follow: -1, keys: { up: false, down: false, left: false, right: false, shift: false, ctrl: false }, panVel: { x: 0, y: 0 }, drag: null,
      dirFocus: null, dirFocusAt: -Infinity, dirZoom: new DirectorZoom(), dirVel: { x: 0, y: 0 }, cycleAt: -Infinity, pip: { idx: -1, alpha: 0 }, x: NaN, y: NaN,
    },
    onChange: () => {},
    storeViewPct: () => {},
  }));
  return s;
}

/** The shared view offset (0..100) and the follow speed (1..20). */
export function setViewOffset(w: GameWorld, percent: number, speed?: number) {
  const s = cameraState(w);
  if (Number.isFinite(percent)) s.viewPct = Math.min(100, Math.max(0, percent));
  if (speed !== undefined && Number.isFinite(speed)) s.speed = Math.min(20, Math.max(1, speed));
}

export function setCameraOptions(w: GameWorld, o: Partial<CameraOptions>) {
  const s = cameraState(w);
  s.options = { ...s.options, ...o };
}

/** Alt+1..4: the view offset preset, zoom mode off. */
export function applyViewPreset(w: GameWorld, n: 1 | 2 | 3 | 4) {
  const s = cameraState(w);
  const pct = s.options.presets[n - 1];
  if (!Number.isFinite(pct)) return;
  s.zoomMode.mode = "off";
  s.viewPct = Math.min(100, Math.max(0, pct));
  s.storeViewPct(s.viewPct);
}

/** A zoom the player chose by hand (wheel, right Ctrl + zoom keys): manual view, remembered. */
export function manualZoom(w: GameWorld, zoom: number, now = performance.now(), banner = false) {
  const s = cameraState(w);
  s.zoomMode.mode = "off";
  s.anim = null;
  s.targetZoom = w.camera.zoom = s.lastZoomSet = clampZoom(zoom);
  s.lastManualZoomMs = now;
  if (banner) showBanner(s, "MANUAL VIEW", now);
}

function showBanner(s: CameraState, text: string, now: number) {
  s.banner = text;
  s.bannerAt = now;
}

function enemiesSeen(w: GameWorld) {
  return w.dummies.list.map((d) => (d.alive && d.team !== "player" && d.losVisible ? { x: d.body.x, y: d.body.y } : null));
}

function visionPx(w: GameWorld) {
  const v = w.vehicle?.losDistance;
  return typeof v === "number" && v > 0 ? v * TILE_PX : 1600;
}

/** After the step: the camera for this frame. */
export function followCamera(w: GameWorld, dtMs: number, viewW: number, viewH: number, now = performance.now()) {
  const s = cameraState(w);
  if (viewW > 0) listenerView.width = viewW;
  if (w.camera.zoom !== s.lastZoomSet) {
    // someone else set the zoom (wheel, handle, descent): it becomes the target
    s.targetZoom = w.camera.zoom;
    s.anim = null;
  }
  applyAdaptive(w, s, s.adaptive.tick(now), now);
  for (const k of s.held) s.viewPct = OffsetKey.held(k, s.viewPct, dtMs);
  if (w.config.spectator) spectatorCamera(w, s, dtMs, viewW, viewH, now);
  else playerCamera(w, s, dtMs, viewW, viewH, now);
  s.lastZoomSet = w.camera.zoom;
  const alpha = s.banner ? bannerAlpha(s.bannerAt, now) : 0;
  const shown = alpha > 0 ? { text: s.banner, alpha: Math.round(alpha * 10) / 10 } : null;
  if (shown?.text !== s.bannerShown?.text || shown?.alpha !== s.bannerShown?.alpha) {
    s.bannerShown = shown;
    s.onChange();
  }
}

function easeTo(w: GameWorld, s: CameraState, dtMs: number, now: number, rate?: number) {
  if (s.anim) {
    const a = animatedZoom(s.anim, now);
    w.camera.zoom = a.zoom;
    if (a.done) s.anim = null;
    return;
  }
  if (rate !== undefined) w.camera.zoom += (s.targetZoom - w.camera.zoom) * easeFactor(rate, dtMs);
  else w.camera.zoom = easeZoom(w.camera.zoom, s.targetZoom, dtMs, s.zoomMode.mode !== "off");
  if (Math.abs(w.camera.zoom - s.targetZoom) < 1e-4) w.camera.zoom = s.targetZoom;
}

function playerCamera(w: GameWorld, s: CameraState, dtMs: number, viewW: number, viewH: number, now: number) {
  const p = w.player;
  let angle = p.body.displayAimAngle;
  let pct = s.viewPct;
  let rate: number | undefined;
  const mode = s.zoomMode.mode;
  if (mode !== "off" && !s.overview) {
    const enemies = enemiesSeen(w);
    let idx: number;
    if (mode === "centered") idx = s.centeredIdx = centeredThreat(p.body.x, p.body.y, p.body.displayAimAngle, enemies, s.centeredIdx, visionPx(w));
    else idx = updateThreat(s.threat, now, enemies.map((e) => (e ? Math.hypot(e.x - p.body.x, e.y - p.body.y) : Infinity)));
    const e = idx >= 0 ? enemies[idx] ?? (w.dummies.list[idx] ? { x: w.dummies.list[idx].body.x, y: w.dummies.list[idx].body.y } : null) : null;
    if (e) {
      const dx = e.x - p.body.x, dy = e.y - p.body.y;
      s.threatDist = Math.hypot(dx, dy);
      s.targetZoom = s.level.feed(centeredZoomLevel(s.zoomMode.anchorZoom, dx, dy, viewW, viewH), now);
      angle = Math.atan2(dy, dx);
      pct = Math.max(pct, 65);
      if (mode === "centered") rate = centeredEaseRate(s.threatDist);
    } else if (!s.anim) s.targetZoom = s.zoomMode.anchorZoom;
  } else if (s.options.showDynamicZoom && w.targetLock.active && now - s.lastManualZoomMs >= 3000) {
    let best = Infinity;
    for (const e of enemiesSeen(w)) if (e) best = Math.min(best, Math.hypot(e.x - p.body.x, e.y - p.body.y));
    if (best <= visionPx(w)) s.targetZoom = autoDynamicZoom(s.targetZoom, best, viewW, viewH);
  }
  easeTo(w, s, dtMs, now, rate);
  const target = pct > 0 ? lookAheadTarget({ viewOffsetPercent: pct, viewW, viewH, zoom: w.camera.zoom, angle }) : { x: 0, y: 0 };
  const jump = Math.hypot(p.drawX - s.lastX, p.drawY - s.lastY);
  s.offset = followOffset(s.offset, target, s.speed, dtMs, Number.isFinite(jump) ? jump : Infinity);
  s.lastX = p.drawX;
  s.lastY = p.drawY;
  w.camera.x = p.drawX + s.offset.x;
  w.camera.y = p.drawY + s.offset.y;
}

const remoteIndices = (w: GameWorld) => w.dummies.list.map((d, i) => (d.isNetPlayer && d.alive ? i : -1)).filter((i) => i >= 0);

/** "Spectate Next" / "Spectate Prev": the next remote player to follow. */
export function spectateStep(w: GameWorld, dir: 1 | -1) {
  const s = cameraState(w).spec;
  const list = remoteIndices(w);
  if (!list.length) return;
  const at = list.indexOf(s.follow);
  s.follow = list[(at < 0 ? (dir > 0 ? 0 : list.length - 1) : (at + dir + list.length) % list.length)];
}

/** A warp request of the playground while spectating: the camera moves there (within the map) and lets go of its target. */
export function spectatorWarp(w: GameWorld, x: number, y: number) {
  const lv = w.level;
  const maxX = lv ? lv.width * TILE_PX : Infinity, maxY = lv ? lv.height * TILE_PX : Infinity;
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  const sp = cameraState(w).spec;
  w.camera.x = sp.x = Math.min(maxX, Math.max(0, x));
  w.camera.y = sp.y = Math.min(maxY, Math.max(0, y));
  sp.follow = -1;
}

/** The camera follows the next shot of dummy `idx`, then the dummy again once the shot is gone. */
/** `allows`: which shots count (by item id); any when absent. */
export function followNextProjectile(w: GameWorld, idx: number, allows?: (itemId: number) => boolean) {
  const sp = cameraState(w).spec;
  if (!Number.isInteger(idx) || !w.dummies.list[idx]) return;
  sp.follow = idx;
  sp.shotOf = { idx, after: w.projectiles.nextSerial, serial: -1, allows };
}

function trackedShot(w: GameWorld, sp: SpectatorCam): { x: number; y: number } | null {
  const t = sp.shotOf;
  if (!t) return null;
  const list = w.projectiles.projectiles;
  if (t.serial >= 0) {
    const p = list.find((q) => q.serial === t.serial && q.alive);
    if (!p) sp.shotOf = null;
    return p ?? null;
  }
  const p = list.find((q) => q.alive && q.ownerDummyIdx === t.idx && q.serial >= t.after && (!t.allows || t.allows(q.itemId)));
  if (p) t.serial = p.serial;
  return p ?? null;
}

/** The cinematic controls: the slow dolly pan in px/s and the zoom step per frame (× zoom speed). */
export const CINEMATIC_PAN_PX_S = 80;
export const CINEMATIC_ZOOM_STEP = 0.003;

function spectatorCamera(w: GameWorld, s: CameraState, dtMs: number, viewW: number, viewH: number, now: number) {
  const sp = s.spec;
  if (sp.zoomHold) s.targetZoom = clampZoom(s.targetZoom * (1 + CINEMATIC_ZOOM_STEP * (s.options.zoomSpeed || 1) * Math.sign(sp.zoomHold)));
  const k = sp.keys;
  const moving = k.up || k.down || k.left || k.right;
  if (moving) sp.follow = -1;
  if (!Number.isFinite(sp.x) || !Number.isFinite(sp.y)) {
    sp.x = w.camera.x;
    sp.y = w.camera.y;
  }
  const cam = { x: sp.x, y: sp.y, zoom: w.camera.zoom };
  const target = sp.follow >= 0 ? w.dummies.list[sp.follow] : undefined;
  const shot = moving ? (sp.shotOf = null) : trackedShot(w, sp);
  if (shot) {
    const r = followRate(s.options.followStyle, s.options.smoothFollow || s.options.autoCamera);
    const f = r === null ? 1 : easeFactor(r, dtMs);
    cam.x += (shot.x - cam.x) * f;
    cam.y += (shot.y - cam.y) * f;
  } else if (target) {
    const tx = target.isNetPlayer ? target.body.x : target.body.x;
    const heading = target.body.displayAimAngle;
    const off = s.viewPct > 0 ? lookAheadTarget({ viewOffsetPercent: s.viewPct, viewW, viewH, zoom: cam.zoom, angle: heading }) : { x: 0, y: 0 };
    const gx = tx + off.x, gy = target.body.y + off.y;
    const r = followRate(s.options.followStyle, s.options.smoothFollow || s.options.autoCamera);
    const f = r === null ? 1 : easeFactor(r, dtMs);
    cam.x += (gx - cam.x) * f;
    cam.y += (gy - cam.y) * f;
  } else if (moving) {
    const v = ((k.cine ? CINEMATIC_PAN_PX_S : panSpeed(k.shift, k.ctrl, s.options.panSpeed)) * Math.min(100, Math.max(0, dtMs))) / 1000;
    cam.x += ((k.right ? 1 : 0) - (k.left ? 1 : 0)) * v;
    cam.y += ((k.down ? 1 : 0) - (k.up ? 1 : 0)) * v;
  } else if (!sp.drag && (Math.abs(sp.panVel.x) > 0.5 || Math.abs(sp.panVel.y) > 0.5)) {
    cam.x += (sp.panVel.x * dtMs) / 1000;
    cam.y += (sp.panVel.y * dtMs) / 1000;
    sp.panVel = decayPan(sp.panVel, dtMs);
  } else if (s.options.autoCamera && !sp.drag) {
    const actors = w.dummies.list.map((d) => ({ x: d.body.x, y: d.body.y, alive: d.alive, hitRecently: now - d.lastDamagedTime < 2000 && d.lastDamagedTime > 0 }));
    if (now - sp.dirFocusAt >= 400) {
      sp.dirFocusAt = now;
      sp.dirFocus = directorFocus(actors);
      if (sp.dirFocus) {
        const f = sp.dirFocus;
        const alive = actors.filter((a) => a.alive);
        s.targetZoom = sp.dirZoom.feed(spectatorZoomLevel(alive.map((a) => Math.hypot(a.x - f.x, a.y - f.y)), viewW, viewH), now);
      }
    }
    if (sp.dirFocus) springPan(cam, sp.dirVel, sp.dirFocus, s.options.zoomSpeed);
    const pip = incomingActor(cam, viewW / 2 / cam.zoom, viewH / 2 / cam.zoom, actors);
    if (pip >= 0) sp.pip.idx = pip;
    sp.pip.alpha = pipFade(sp.pip.alpha, pip >= 0, dtMs);
    if (sp.pip.alpha <= 0) sp.pip.idx = -1;
    if (remoteIndices(w).length && now - sp.cycleAt >= Math.max(2, s.options.cycleInterval) * 1000 && sp.cycleAt > -Infinity) spectateStep(w, 1);
    if (sp.cycleAt === -Infinity || now - sp.cycleAt >= Math.max(2, s.options.cycleInterval) * 1000) sp.cycleAt = now;
  }
  sp.x = w.camera.x = cam.x;
  sp.y = w.camera.y = cam.y;
  easeTo(w, s, dtMs, now);
}

/** Home / Insert on the window while the canvas lives. */
export function attachViewOffsetKeys(w: GameWorld, target: Pick<Window, "addEventListener" | "removeEventListener"> = window, now: () => number = () => performance.now()): () => void {
  const s = cameraState(w);
  const down = (e: KeyboardEvent) => {
    if ((e.code !== "Home" && e.code !== "Insert") || !w.config.playgroundMode) return;
    e.preventDefault();
    if (e.repeat) return;
    s.viewPct = s.keys.press(e.code, now(), s.viewPct);
    s.held.add(e.code);
  };
  const up = (e: KeyboardEvent) => {
    if (e.code !== "Home" && e.code !== "Insert") return;
    s.held.delete(e.code);
    s.storeViewPct(s.viewPct);
  };
  target.addEventListener("keydown", down as EventListener);
  target.addEventListener("keyup", up as EventListener);
  return () => {
    target.removeEventListener("keydown", down as EventListener);
    target.removeEventListener("keyup", up as EventListener);
  };
}

function applyZoomAction(w: GameWorld, s: CameraState, a: ZoomAction, now: number) {
  showBanner(s, a.banner, now);
  if (a.targetZoom !== undefined) {
    s.targetZoom = clampZoom(a.targetZoom);
    s.anim = a.animateMs ? { from: w.camera.zoom, to: s.targetZoom, startMs: now, ms: a.animateMs } : null;
    s.level = new LevelHold();
  }
  if (a.viewPct !== undefined) s.viewPct = a.viewPct;
}

function applyAdaptive(w: GameWorld, s: CameraState, r: ReturnType<AdaptiveKey["tick"]>, now: number) {
  if (r === "double") {
    applyZoomAction(w, s, cycleZoomMode(s.zoomMode, s.targetZoom, s.viewPct, s.options.spectatorZoomMs), now);
    s.threat = newThreatState();
    s.centeredIdx = -1;
  } else if (r === "single") {
    applyZoomAction(w, s, singleTapAction(s.zoomMode), now);
    s.threat = newThreatState();
    s.centeredIdx = -1;
  } else if (r === "holdStart") {
    s.overviewFrom = s.targetZoom;
    s.overview = true;
    applyZoomAction(w, s, { banner: "OVERVIEW", targetZoom: overviewZoom(s.targetZoom) }, now);
  } else if (r === "holdEnd") {
    s.overview = false;
    s.targetZoom = s.overviewFrom;
  }
}

/** The "Adaptive Camera Controls" binding: double tap cycles the zoom mode, hold = overview, single tap recentres. */
export function attachAdaptiveKey(w: GameWorld, bindings: () => readonly KeyBinding[], target: Pick<Window, "addEventListener" | "removeEventListener"> = window, now: () => number = () => performance.now()): () => void {
  const s = cameraState(w);
  const isKey = (e: KeyboardEvent) => w.config.playgroundMode && actionFor(bindings(), e) === "Adaptive Camera Controls";
  const down = (e: KeyboardEvent) => {
    if (e.repeat || !isKey(e)) return;
    const t = now();
    applyAdaptive(w, s, s.adaptive.press(t), t);
  };
  const up = (e: KeyboardEvent) => {
    if (!isKey(e)) return;
    const t = now();
    applyAdaptive(w, s, s.adaptive.release(t), t);
  };
  target.addEventListener("keydown", down as EventListener);
  target.addEventListener("keyup", up as EventListener);
  return () => {
    target.removeEventListener("keydown", down as EventListener);
    target.removeEventListener("keyup", up as EventListener);
  };
}
