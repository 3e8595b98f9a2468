// The mouse on the game canvas: pointer position and the hovered dummy, fire while the left button is
// held, the drag selection of bots, right-click orders and menus, and the middle-button spectator pan.
// Events on elements marked `data-ui-panel` are left alone.
import { screenToWorld } from "../game/camera";
import { DRAG_START_PX, selectInRect, unitNear } from "../game/world/strategy";
import type { KeyBinding } from "../keys/keyBindings";
import { cameraState } from "./cameraControl";
import { canvasUi, changed, placementClick, rightClick, type CanvasAction } from "./canvasMenus";
import type { GameWorld } from "./gameWorld";

const onPanel = (t: EventTarget | null) => !!(t as HTMLElement | null)?.closest?.("[data-ui-panel]");

/** The mouse button of the "RTS Command" binding (right when unbound). */
export function rtsButton(bindings: readonly KeyBinding[]): number {
  const b = bindings.find((x) => x.action === "RTS Command");
  const m = b ? /^Mouse([0-4])$/.exec(b.key) : null;
  return m ? Number(m[1]) : 2;
}

export function attachCanvasMouse(el: HTMLElement, w: GameWorld, bindings: () => readonly KeyBinding[], act: CanvasAction): () => void {
  const ui = canvasUi(w);
  const input = w.player.input;
  let press: { sx: number; sy: number; button: number } | null = null;
  let pan: { sx: number; sy: number; t: number; vx: number; vy: number } | null = null;

  const local = (e: MouseEvent) => {
    const r = el.getBoundingClientRect();
    const sx = e.clientX - r.left, sy = e.clientY - r.top;
    const world = screenToWorld(sx, sy, w.camera, r.width, r.height);
    return { sx, sy, x: world.x, y: world.y };
  };
  const units = () => w.dummies.list.map((d) => ({ x: d.body.x, y: d.body.y, alive: d.alive, ownSide: d.team === "player", isBot: !!d.isBot && !d.isNetPlayer }));

  const move = (e: MouseEvent) => {
    const p = local(e);
    input.mouseScreenX = p.sx;
    input.mouseScreenY = p.sy;
    input.mouseWorldX = p.x;
    input.mouseWorldY = p.y;
    input.mouseFromScreen = true;
    const hovered = unitNear(units(), p.x, p.y);
    if (hovered !== ui.hovered) {
      ui.hovered = hovered;
      changed(w);
    }
    if (press && press.button === 0) {
      if (!ui.drag && Math.hypot(p.sx - press.sx, p.sy - press.sy) > DRAG_START_PX) {
        input.fire = false;
        ui.drag = { x0: press.sx, y0: press.sy, x1: p.sx, y1: p.sy };
      } else if (ui.drag) {
        ui.drag.x1 = p.sx;
        ui.drag.y1 = p.sy;
      }
      if (ui.drag) changed(w);
    }
    if (pan) {
      const sp = cameraState(w).spec;
      const dx = (p.sx - pan.sx) / w.camera.zoom, dy = (p.sy - pan.sy) / w.camera.zoom;
      const t = performance.now();
      const dt = Math.max(1, t - pan.t);
      sp.follow = -1;
      sp.x = (Number.isFinite(sp.x) ? sp.x : w.camera.x) - dx;
      sp.y = (Number.isFinite(sp.y) ? sp.y : w.camera.y) - dy;
      pan = { sx: p.sx, sy: p.sy, t, vx: (-dx / dt) * 1000, vy: (-dy / dt) * 1000 };
    }
  };

  const down = (e: MouseEvent) => {
    if (onPanel(e.target) || !w.config.playgroundMode) return;
    const p = local(e);
    if (e.button === 1 && w.config.spectator) {
      e.preventDefault();
      pan = { sx: p.sx, sy: p.sy, t: performance.now(), vx: 0, vy: 0 };
      cameraState(w).spec.drag = { x: p.sx, y: p.sy };
      return;
    }
    if (e.button !== 0) return;
    if (ui.menu) {
      // a click beside an open menu closes it
      ui.menu = null;
      changed(w);
    }
    if (placementClick(w, p.x, p.y, act)) return;
    if (ui.selected.size && rtsButton(bindings()) === 0) {
      rightClick(w, p.x, p.y, p.sx, p.sy, e.shiftKey, act);
      return;
    }
    press = { sx: p.sx, sy: p.sy, button: 0 };
    if (w.player.alive && !w.config.spectator && !w.config.inputBlocked) input.fire = true;
  };

  const up = (e: MouseEvent) => {
    if (e.button === 1 && pan) {
      const sp = cameraState(w).spec;
      sp.panVel = { x: pan.vx, y: pan.vy };
      sp.drag = null;
      pan = null;
      return;
    }
    if (e.button !== 0 || !press) return;
    input.fire = false;
    const d = ui.drag;
    if (d) {
      const a = screenToWorld(d.x0, d.y0, w.camera, el.clientWidth, el.clientHeight);
      const b = screenToWorld(d.x1, d.y1, w.camera, el.clientWidth, el.clientHeight);
      ui.selected = selectInRect(units(), a.x, a.y, b.x, b.y, ui.selected, e.shiftKey);
      ui.drag = null;
      changed(w);
    } else if (ui.selected.size) {
      ui.selected = new Set();
      changed(w);
    }
    press = null;
  };

  const context = (e: MouseEvent) => {
    e.preventDefault();
    if (onPanel(e.target)) return;
    if (rtsButton(bindings()) !== 2) return;
    const p = local(e);
    rightClick(w, p.x, p.y, p.sx, p.sy, e.shiftKey, act);
  };

  el.addEventListener("mousemove", move);
  el.addEventListener("mousedown", down);
  window.addEventListener("mouseup", up);
  el.addEventListener("contextmenu", context);
  return () => {
    el.removeEventListener("mousemove", move);
    el.removeEventListener("mousedown", down);
    window.removeEventListener("mouseup", up);
    el.removeEventListener("contextmenu", context);
  };
}

/** Touch while spectating: two fingers pinch-zoom, one finger pans (after 12 px the follow target is let go), a tap follows the nearest remote player. */
export function attachCanvasTouch(el: HTMLElement, w: GameWorld): () => void {
  let start: { d: number; zoom: number } | null = null;
  let one: { sx: number; sy: number; lx: number; ly: number; moved: boolean } | null = null;
  const pts = (e: TouchEvent) => {
    const r = el.getBoundingClientRect();
    return Array.from(e.touches).map((t) => ({ x: t.clientX - r.left, y: t.clientY - r.top }));
  };
  const begin = (e: TouchEvent) => {
    if (!w.config.spectator || onPanel(e.target)) return;
    const p = pts(e);
    if (p.length >= 2) {
      start = { d: Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y), zoom: cameraState(w).targetZoom };
      one = null;
    } else if (p.length === 1) one = { sx: p[0].x, sy: p[0].y, lx: p[0].x, ly: p[0].y, moved: false };
    e.preventDefault();
  };
  const move = (e: TouchEvent) => {
    if (!w.config.spectator) return;
    const p = pts(e);
    const s = cameraState(w);
    if (p.length >= 2 && start && start.d > 0) {
      const z = (start.zoom * Math.hypot(p[0].x - p[1].x, p[0].y - p[1].y)) / start.d;
      s.targetZoom = w.camera.zoom = Math.min(4, Math.max(0.25, z));
    } else if (p.length === 1 && one) {
      if (!one.moved && Math.hypot(p[0].x - one.sx, p[0].y - one.sy) > 12) {
        one.moved = true;
        s.spec.follow = -1;
      }
      if (one.moved) {
        s.spec.x = (Number.isFinite(s.spec.x) ? s.spec.x : w.camera.x) - (p[0].x - one.lx) / w.camera.zoom;
        s.spec.y = (Number.isFinite(s.spec.y) ? s.spec.y : w.camera.y) - (p[0].y - one.ly) / w.camera.zoom;
      }
      one.lx = p[0].x;
      one.ly = p[0].y;
    }
    e.preventDefault();
  };
  const end = (e: TouchEvent) => {
    if (e.touches.length < 2) start = null;
    if (one && !one.moved && e.touches.length === 0) {
      const r = el.getBoundingClientRect();
      const at = screenToWorld(one.sx, one.sy, w.camera, r.width, r.height);
      const within = 90 / w.camera.zoom;
      let best = -1, bestD = within;
      w.dummies.list.forEach((d, i) => {
        const dist = Math.hypot(d.body.x - at.x, d.body.y - at.y);
        if (d.isNetPlayer && d.alive && dist <= bestD) { best = i; bestD = dist; }
      });
      if (best >= 0) cameraState(w).spec.follow = best;
    }
    if (e.touches.length === 0) one = null;
  };
  el.addEventListener("touchstart", begin, { passive: false });
  el.addEventListener("touchmove", move, { passive: false });
  el.addEventListener("touchend", end);
  el.addEventListener("touchcancel", end);
  return () => {
    el.removeEventListener("touchstart", begin);
    el.removeEventListener("touchmove", move);
    el.removeEventListener("touchend", end);
    el.removeEventListener("touchcancel", end);
  };
}
