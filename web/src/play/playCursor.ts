// The play cursor: while the game canvas runs in the playground, the system cursor is hidden and a
// sprite follows the pointer, animated, pulsing on a press, and shaped by what lies under it.
import type { ZpkSprite } from "../formats/zpk";
import { classicCursorArt, modernCursorArt, scaleCursorArt, spriteCursorArt, type CursorArtSet } from "../render/cursorArt";
import {
  CURSOR_SCALE_KEY, cursorAnimates, cursorScaleFeedback, EDGE_PROBE_PX, MIN_CURSOR_SPRITE_FRAMES, nextShape, parseCursorScale,
  PRESS_TICKS, pressPulseScale, shapeOfElement, type CursorScale, type CursorShape,
} from "../render/playCursorRules";

const BODY_CLASS = "ts-play-cursor";
const TICK_MS = 100;
const GHOST_FADE_MS = 110;

const state = {
  active: false,
  retail: false,
  sprite: null as ZpkSprite | null,
  spriteScale: 1,
  generation: 0,
  scale: readScale(),
  shape: "arrow" as CursorShape,
  shapeSince: 0,
  frame: 0,
  pressTicks: 0,
  pressAt: -Infinity,
  x: 0,
  y: 0,
  visible: false,
  art: null as CursorArtSet | null,
  artKey: "",
  timer: 0 as ReturnType<typeof setInterval> | 0,
  shapeCheck: 0,
  pulseFrame: 0,
  element: null as HTMLCanvasElement | null,
  removeListeners: null as (() => void) | null,
};

function readScale(): CursorScale {
  try {
    return parseCursorScale(localStorage.getItem(CURSOR_SCALE_KEY));
  } catch {
    return 1;
  }
}

const artCache = new Map<string, CursorArtSet>();

function currentArt(): CursorArtSet {
  const s = state.scale === "off" ? 1 : state.scale;
  const mode = !state.retail ? "modern" : state.sprite ? "sprite" : "classic";
  const key = `${state.generation}|${s}|${mode}`;
  if (state.art && state.artKey === key) return state.art;
  let art = artCache.get(key);
  if (!art) {
    art = mode === "modern" ? modernCursorArt() : mode === "sprite" ? spriteCursorArt(state.sprite!, state.spriteScale, s) : scaleCursorArt(classicCursorArt(), s, false);
    artCache.set(key, art);
  }
  state.art = art;
  state.artKey = key;
  return art;
}

function paint(): void {
  const el = state.element;
  if (!el) return;
  const art = currentArt()[state.shape];
  const frame = art.frames[state.frame % art.frames.length];
  if (!frame) return;
  if (el.width !== frame.width || el.height !== frame.height) {
    el.width = frame.width;
    el.height = frame.height;
  }
  const ctx = el.getContext("2d");
  if (ctx) {
    ctx.clearRect(0, 0, el.width, el.height);
    ctx.imageSmoothingEnabled = art.smooth;
    ctx.drawImage(frame, 0, 0);
  }
  place();
}

function place(): void {
  const el = state.element;
  if (!el) return;
  const art = currentArt()[state.shape];
  const pulse = pressPulseScale(performance.now() - state.pressAt);
  el.style.transformOrigin = `${art.hotX}px ${art.hotY}px`;
  el.style.transform = `translate(${state.x - art.hotX}px, ${state.y - art.hotY}px) scale(${pulse})`;
  el.style.display = state.visible ? "block" : "none";
}

function ghost(): void {
  const el = state.element;
  if (!el || !state.visible) return;
  const copy = el.cloneNode(false) as HTMLCanvasElement;
  copy.getContext("2d")?.drawImage(el, 0, 0);
  copy.style.transition = `opacity ${GHOST_FADE_MS}ms linear`;
  document.body.append(copy);
  requestAnimationFrame(() => (copy.style.opacity = "0"));
  setTimeout(() => copy.remove(), GHOST_FADE_MS);
}

function probe(x: number, y: number): CursorShape {
  const at = (px: number, py: number): CursorShape => {
    const el = document.elementFromPoint(px, py) as HTMLElement | null;
    if (!el) return "arrow";
    return shapeOfElement({ classList: el.classList, cursorStyle: getComputedStyle(el).cursor, closest: (s) => el.closest(s) });
  };
  const here = at(x, y);
  if (here !== "arrow") return here;
  const box = (document.elementFromPoint(x, y) as HTMLElement | null)?.getBoundingClientRect();
  const inside = box && x - box.left > EDGE_PROBE_PX && box.right - x > EDGE_PROBE_PX && y - box.top > EDGE_PROBE_PX && box.bottom - y > EDGE_PROBE_PX;
  if (!box || inside) return "arrow";
  for (const [dx, dy] of [[-EDGE_PROBE_PX, 0], [EDGE_PROBE_PX, 0], [0, -EDGE_PROBE_PX], [0, EDGE_PROBE_PX]]) {
    const s = at(x + dx, y + dy);
    if (s !== "arrow") return s;
  }
  return "arrow";
}

function checkShape(): void {
  const now = performance.now();
  const shape = nextShape(state.shape, state.shapeSince, probe(state.x, state.y), now);
  if (shape === state.shape) return;
  ghost();
  state.shape = shape;
  state.shapeSince = now;
  state.frame = 0;
  paint();
}

function tick(): void {
  if (state.pressTicks > 0) state.pressTicks--;
  if (cursorAnimates(state.shape, state.retail, state.pressTicks)) state.frame++;
  else state.frame = 0;
  if (state.shape !== "arrow") checkShape();
  paint();
}

function pulse(): void {
  place();
  if (performance.now() - state.pressAt < 210) state.pulseFrame = requestAnimationFrame(pulse);
}

function start(): void {
  if (state.element) return;
  const el = document.createElement("canvas");
  el.style.cssText = "position:fixed;left:0;top:0;pointer-events:none;z-index:2147483647;display:none";
  document.body.append(el);
  document.body.classList.add(BODY_CLASS);
  state.element = el;
  const move = (e: PointerEvent) => {
    if (e.pointerType === "touch") return hide();
    state.x = e.clientX;
    state.y = e.clientY;
    state.visible = true;
    place();
    if (e.buttons === 0 && !state.shapeCheck) state.shapeCheck = requestAnimationFrame(() => ((state.shapeCheck = 0), checkShape()));
  };
  const down = (e: PointerEvent) => {
    if (e.pointerType === "touch") return hide();
    state.frame = 0;
    state.pressTicks = PRESS_TICKS;
    state.pressAt = performance.now();
    cancelAnimationFrame(state.pulseFrame);
    pulse();
  };
  const hide = () => {
    state.visible = false;
    place();
  };
  window.addEventListener("pointermove", move, { capture: true, passive: true });
  window.addEventListener("pointerdown", down, { capture: true, passive: true });
  document.documentElement.addEventListener("pointerleave", hide);
  window.addEventListener("blur", hide);
  state.removeListeners = () => {
    window.removeEventListener("pointermove", move, { capture: true });
    window.removeEventListener("pointerdown", down, { capture: true });
    document.documentElement.removeEventListener("pointerleave", hide);
    window.removeEventListener("blur", hide);
  };
  state.timer = setInterval(tick, TICK_MS);
  paint();
}

function stop(): void {
  if (!state.element) return;
  clearInterval(state.timer);
  cancelAnimationFrame(state.pulseFrame);
  cancelAnimationFrame(state.shapeCheck);
  state.shapeCheck = 0;
  state.removeListeners?.();
  state.element.remove();
  state.element = null;
  document.body.classList.remove(BODY_CLASS);
}

function refresh(): void {
  if (state.active && state.scale !== "off") start();
  else stop();
  paint();
}

export function setPlayCursorActive(on: boolean): void {
  state.active = on;
  refresh();
}

/** On while the legacy interface is shown: the game's art instead of the modern set. */
export function setRetailCursorArt(on: boolean): void {
  state.retail = on;
  refresh();
}

/** The game's cursor sprite (at least 50 frames) and its own scale, or none for the built-in art. */
export function setCursorSprite(sprite: ZpkSprite | null, spriteScale = 1): void {
  state.sprite = sprite && sprite.frames.length >= MIN_CURSOR_SPRITE_FRAMES ? sprite : null;
  state.spriteScale = spriteScale;
  state.generation++;
  artCache.clear();
  refresh();
}

/** 0-3 or "off"; stored, and answered with the text the options show. */
export function setPlayCursorScale(value: number | "off"): string {
  const text = value === "off" ? "off" : String(value);
  state.scale = parseCursorScale(text);
  try {
    localStorage.setItem(CURSOR_SCALE_KEY, text);
  } catch {
    // The setting lasts for this page only.
  }
  refresh();
  return cursorScaleFeedback(state.scale);
}
