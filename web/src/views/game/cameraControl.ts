// The camera's look-ahead: an offset of the view toward the aim, a percentage of half the smaller
// screen side, moved with Home / Insert (held or double-pressed) and followed at the view-adjust speed.
import { followOffset, lookAheadTarget, OffsetKey } from "../../game/world/viewControls";
import type { GameWorld } from "./gameWorld";

interface CameraState { viewPct: number; speed: number; offset: { x: number; y: number }; keys: OffsetKey; held: Set<"Home" | "Insert">; lastX: number; lastY: number }
const states = new WeakMap<GameWorld, CameraState>();

export function cameraState(w: GameWorld): CameraState {
  let s = states.get(w);
  if (!s) states.set(w, (s = { viewPct: 0, speed: 10, offset: { x: 0, y: 0 }, keys: new OffsetKey(), held: new Set(), lastX: NaN, lastY: NaN }));
  return s;
}

/** The shared view offset (0..100) and the follow speed (1..20). */
export function setViewOffset(w: GameWorld, percent: number, speed?: number) {
  const s = cameraState(w);
  if (Number.isFinite(percent)) s.viewPct = Math.min(100, Math.max(0, percent));
  if (speed !== undefined && Number.isFinite(speed)) s.speed = Math.min(20, Math.max(1, speed));
}

/** After the step: camera = drawn player position + the followed look-ahead offset. */
export function followCamera(w: GameWorld, dtMs: number, viewW: number, viewH: number) {
  const s = cameraState(w);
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
