// The camera's look-ahead: an offset of the view toward the aim, a percentage of half the smaller
// screen side, moved with Home / Insert (held or double-pressed) and followed at the view-adjust speed.
import type { KeyBinding } from "../../keys/keyBindings";
import { actionFor } from "../../game/world/inputState";
import { AdaptiveKey, cycleZoomMode, followOffset, lookAheadTarget, newZoomMode, OffsetKey, overviewZoom, singleTapAction, type ZoomAction, type ZoomMode } from "../../game/world/viewControls";
import type { GameWorld } from "./gameWorld";

interface CameraState {
  viewPct: number; speed: number; offset: { x: number; y: number }; keys: OffsetKey; held: Set<"Home" | "Insert">; lastX: number; lastY: number;
  adaptive: AdaptiveKey; zoomMode: ZoomMode; overviewFrom: number;
  /** The last camera banner ("COMBAT ZOOM", …) for the HUD. */
  banner: string;
}
const states = new WeakMap<GameWorld, CameraState>();

export function cameraState(w: GameWorld): CameraState {
  let s = states.get(w);
  if (!s) states.set(w, (s = {
    viewPct: 0, speed: 10, offset: { x: 0, y: 0 }, keys: new OffsetKey(), held: new Set(), lastX: NaN, lastY: NaN,
    adaptive: new AdaptiveKey(), zoomMode: newZoomMode(), overviewFrom: 0, banner: "",
  }));
  return s;
}

/** The shared view offset (0..100) and the follow speed (1..20). */
export function setViewOffset(w: GameWorld, percent: number, speed?: number) {
  const s = cameraState(w);
  if (Number.isFinite(percent)) s.viewPct = Math.min(100, Math.max(0, percent));
  if (speed !== undefined && Number.isFinite(speed)) s.speed = Math.min(20, Math.max(1, speed));
}

/** After the step: camera = drawn player position + the followed look-ahead offset. */
export function followCamera(w: GameWorld, dtMs: number, viewW: number, viewH: number, now = performance.now()) {
  const s = cameraState(w);
  applyAdaptive(w, s, s.adaptive.tick(now));
  for (const k of s.held) s.viewPct = OffsetKey.held(k, s.viewPct, dtMs);
  const p = w.player;
  if (w.config.spectator) return;
  const target = s.viewPct > 0 ? lookAheadTarget({ viewOffsetPercent: s.viewPct, viewW, viewH, zoom: w.camera.zoom, angle: p.body.displayAimAngle }) : { x: 0, y: 0 };
  const jump = Math.hypot(p.drawX - s.lastX, p.drawY - s.lastY);
  s.offset = followOffset(s.offset, target, s.speed, dtMs, Number.isFinite(jump) ? jump : Infinity);
  s.lastX = p.drawX;
  s.lastY = p.drawY;
  w.camera.x = p.drawX + s.offset.x;
  w.camera.y = p.drawY + s.offset.y;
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
    if (e.code === "Home" || e.code === "Insert") s.held.delete(e.code);
  };
  target.addEventListener("keydown", down as EventListener);
  target.addEventListener("keyup", up as EventListener);
  return () => {
    target.removeEventListener("keydown", down as EventListener);
    target.removeEventListener("keyup", up as EventListener);
  };
}

function applyZoomAction(w: GameWorld, s: CameraState, a: ZoomAction) {
  s.banner = a.banner;
  if (a.targetZoom !== undefined) w.camera.zoom = a.targetZoom;
  if (a.viewPct !== undefined) s.viewPct = a.viewPct;
}

function applyAdaptive(w: GameWorld, s: CameraState, r: ReturnType<AdaptiveKey["tick"]>) {
  if (r === "double") applyZoomAction(w, s, cycleZoomMode(s.zoomMode, w.camera.zoom, s.viewPct, 300));
  else if (r === "single") applyZoomAction(w, s, singleTapAction(s.zoomMode));
  else if (r === "holdStart") {
    s.overviewFrom = w.camera.zoom;
    applyZoomAction(w, s, { banner: "OVERVIEW", targetZoom: overviewZoom(w.camera.zoom) });
  } else if (r === "holdEnd") w.camera.zoom = s.overviewFrom;
}

/** The "Adaptive Camera Controls" binding: double tap cycles the zoom mode, hold = overview, single tap recentres. */
export function attachAdaptiveKey(w: GameWorld, bindings: () => readonly KeyBinding[], target: Pick<Window, "addEventListener" | "removeEventListener"> = window, now: () => number = () => performance.now()): () => void {
  const s = cameraState(w);
  const isKey = (e: KeyboardEvent) => w.config.playgroundMode && actionFor(bindings(), e) === "Adaptive Camera Controls";
  const down = (e: KeyboardEvent) => {
    if (e.repeat || !isKey(e)) return;
    applyAdaptive(w, s, s.adaptive.press(now()));
  };
  const up = (e: KeyboardEvent) => {
    if (isKey(e)) applyAdaptive(w, s, s.adaptive.release(now()));
  };
  target.addEventListener("keydown", down as EventListener);
  target.addEventListener("keyup", up as EventListener);
  return () => {
    target.removeEventListener("keydown", down as EventListener);
    target.removeEventListener("keyup", up as EventListener);
  };
}
