// The spectator's director panel (Shift+D): automatic switching between players, previous /
// next, camera nudges while a button is held, and the cinematic camera settings.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { readStored, writeStored } from "../../stores/persisted";
import { usePlaygroundStore } from "../../stores/useGameStores";

export const DIRECTOR_POS_KEY = "mvk-director-panel-pos";

export interface DirectorPanelProps {
  onStep(step: 1 | -1): void;
  /** Pans (dx, dy per frame) or zooms (factor per frame) while a nudge button is held. */
  onNudge(nudge: { dx: number; dy: number } | { zoom: number }): void;
  onClose(): void;
}

const EASINGS: [string, string][] = [
  ["linear", "Linear"],
  ["cubic", "Cubic (smooth)"],
  ["quart", "Quart (cinematic)"],
];

const KEY_LIST = [
  "S: spectate under cursor",
  "[ / ]: prev / next player",
  "F: follow projectile under cursor",
  "Ctrl+Arrows: slow dolly pan",
  "RCtrl+Up/Down: zoom in/out",
  "Ctrl+H: hide all UI",
];

function startPosition(): { x: number; y: number } {
  const stored = readStored(DIRECTOR_POS_KEY) as { x?: unknown; y?: unknown } | null;
  if (stored && typeof stored.x === "number" && typeof stored.y === "number") return clamp(stored.x, stored.y);
  return clamp(window.innerWidth - 240, window.innerHeight - 380);
}

function clamp(x: number, y: number): { x: number; y: number } {
  return { x: Math.max(0, Math.min(window.innerWidth - 200, x)), y: Math.max(0, Math.min(window.innerHeight - 40, y)) };
}

export function DirectorPanel({ onStep, onNudge, onClose }: DirectorPanelProps) {
  const camera = usePlaygroundStore((s) => s.cinematicCamera);
  const set = usePlaygroundStore.getState().setCinematicCamera;
  const [pos, setPos] = useState(startPosition);
  const drag = useRef<{ dx: number; dy: number } | null>(null);
  const nudgeTimer = useRef<ReturnType<typeof setInterval> | null>(null);

  useEffect(() => () => void (nudgeTimer.current && clearInterval(nudgeTimer.current)), []);

  const onDown = (e: ReactPointerEvent) => {
    drag.current = { dx: e.clientX - pos.x, dy: e.clientY - pos.y };
    (e.target as Element).setPointerCapture?.(e.pointerId);
  };
  const onMove = (e: ReactPointerEvent) => {
    if (drag.current) setPos(clamp(e.clientX - drag.current.dx, e.clientY - drag.current.dy));
  };
  const onUp = () => {
    if (!drag.current) return;
    drag.current = null;
    writeStored(DIRECTOR_POS_KEY, pos);
  };

  const hold = (nudge: Parameters<DirectorPanelProps["onNudge"]>[0]) => ({
    onPointerDown: () => {
      if (nudgeTimer.current) clearInterval(nudgeTimer.current);
      nudgeTimer.current = setInterval(() => onNudge(nudge), 16);
    },
    onPointerUp: () => void (nudgeTimer.current && clearInterval(nudgeTimer.current)),
    onPointerLeave: () => void (nudgeTimer.current && clearInterval(nudgeTimer.current)),
  });
  const zoomStep = 0.02 * camera.zoomSpeed;
  const button = "rounded bg-gray-700 px-2 hover:bg-gray-600";

  return (
    <div
      data-testid="director-panel"
      className="absolute z-20 w-52 rounded bg-gray-900/90 p-2 text-xs text-gray-100"
      style={{ left: pos.x, top: pos.y }}
    >
      <div className="mb-1 flex cursor-move justify-between font-bold" onPointerDown={onDown} onPointerMove={onMove} onPointerUp={onUp}>
        <span>Director</span>
        <button type="button" aria-label="Close" onClick={onClose}>
          ×
        </button>
      </div>
      <label className="flex items-center gap-1">
        <input type="checkbox" checked={camera.autoDirector} onChange={(e) => set({ autoDirector: e.target.checked })} />
        Auto-Director
      </label>
      <label className="flex items-center gap-1">
        Every
        <input
          type="number"
          min={3}
          max={120}
          className="w-12 bg-black/60"
          value={camera.cycleInterval}
          onChange={(e) => set({ cycleInterval: Math.max(3, Math.min(120, Number(e.target.value) || 30)) })}
        />
        s
      </label>
      <div className="my-1 flex gap-1">
        <button type="button" className={button} onClick={() => onStep(-1)}>
          ‹ Prev
        </button>
        <button type="button" className={button} onClick={() => onStep(1)}>
          Next ›
        </button>
      </div>
      <div>Camera Nudge</div>
      <div className="my-1 flex flex-wrap gap-1">
        <button type="button" className={button} {...hold({ dx: -4, dy: 0 })}>L</button>
        <button type="button" className={button} {...hold({ dx: 4, dy: 0 })}>R</button>
        <button type="button" className={button} {...hold({ dx: 0, dy: -4 })}>U</button>
        <button type="button" className={button} {...hold({ dx: 0, dy: 4 })}>D</button>
        <button type="button" className={button} {...hold({ zoom: 1 + zoomStep })}>+ In</button>
        <button type="button" className={button} {...hold({ zoom: 1 - zoomStep })}>- Out</button>
      </div>
      <label className="flex items-center gap-1">
        Zoom spd
        <input type="range" min={0.2} max={3} step={0.1} value={camera.zoomSpeed} onChange={(e) => set({ zoomSpeed: Number(e.target.value) })} />
      </label>
      <label className="flex items-center gap-1">
        Easing
        <select className="bg-black/60" value={camera.easing} onChange={(e) => set({ easing: e.target.value })}>
          {EASINGS.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </label>
      <label className="flex items-center gap-1">
        Z zoom
        <input
          type="range"
          min={0.5}
          max={5}
          step={0.5}
          value={camera.specZoomDuration}
          onChange={(e) => set({ specZoomDuration: Number(e.target.value) })}
        />
        {camera.specZoomDuration}s
      </label>
      <ul className="mt-1 text-gray-400">
        {KEY_LIST.map((k) => (
          <li key={k}>{k}</li>
        ))}
      </ul>
    </div>
  );
}
