// Ctrl+Shift+D: a draggable panel that tunes the editor layouts through "--dt-" style properties.
import { Copy, RotateCcw, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { persistSetting } from "../stores/appStore";
import { readBool, readJson } from "../stores/settingsStorage";
import {
  clampPanelPosition,
  clampTweak,
  defaultPanelPosition,
  defaultTweakValues,
  loadTweakValues,
  parsePanelPosition,
  TWEAK_SPECS,
  TWEAK_STORAGE,
  tweakCssProperties,
  tweakExport,
  type PanelPosition,
  type TweakValues,
} from "./designTweaker";

const PANEL = { width: 320, height: 480 };

function viewport() {
  return { width: window.innerWidth, height: window.innerHeight };
}

function initialPosition(): PanelPosition {
  const stored = parsePanelPosition(readJson(TWEAK_STORAGE.position)) ?? defaultPanelPosition(window.innerWidth);
  return clampPanelPosition(stored, viewport(), PANEL);
}

export function LayoutTweaker() {
  const [enabled, setEnabled] = useState(() => readBool(TWEAK_STORAGE.enabled, false));
  const [values, setValues] = useState<TweakValues>(() => loadTweakValues(readJson(TWEAK_STORAGE.values)));
  const [position, setPosition] = useState<PanelPosition>(initialPosition);
  const [family, setFamily] = useState<"veh" | "sk">("veh");
  const drag = useRef<{ dx: number; dy: number } | null>(null);
  const latest = useRef({ enabled, position });
  latest.current = { enabled, position };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.ctrlKey && e.shiftKey && e.key.toLowerCase() === "d") {
        e.preventDefault();
        const next = !latest.current.enabled;
        setEnabled(next);
        persistSetting(TWEAK_STORAGE.enabled, String(next), "design tweaker setting");
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  useEffect(() => {
    const root = document.documentElement.style;
    const props = tweakCssProperties(values);
    if (enabled) props.forEach(([name, value]) => root.setProperty(name, value));
    else props.forEach(([name]) => root.removeProperty(name));
  }, [enabled, values]);

  const update = useCallback((next: TweakValues) => {
    setValues(next);
    persistSetting(TWEAK_STORAGE.values, JSON.stringify(next), "design tweaker values");
  }, []);

  const onPointerMove = useCallback((e: PointerEvent) => {
    if (!drag.current) return;
    setPosition(clampPanelPosition({ x: e.clientX - drag.current.dx, y: e.clientY - drag.current.dy }, viewport(), PANEL));
  }, []);

  const onPointerUp = useCallback(() => {
    drag.current = null;
    window.removeEventListener("pointermove", onPointerMove);
    window.removeEventListener("pointerup", onPointerUp);
    persistSetting(TWEAK_STORAGE.position, JSON.stringify(latest.current.position), "design tweaker position");
  }, [onPointerMove]);

  if (!enabled) return null;

  const startDrag = (e: React.PointerEvent) => {
    drag.current = { dx: e.clientX - position.x, dy: e.clientY - position.y };
    window.addEventListener("pointermove", onPointerMove);
    window.addEventListener("pointerup", onPointerUp);
  };

  const copy = () => {
    const text = JSON.stringify(tweakExport(values), null, 2);
    navigator.clipboard?.writeText(text).catch((err) => console.error("[DesignTweaker] copy failed:", err));
  };

  const close = () => {
    setEnabled(false);
    persistSetting(TWEAK_STORAGE.enabled, "false", "design tweaker setting");
  };

  return (
    <div
      className="card-neon fixed z-[960] flex flex-col text-xs"
      style={{ left: position.x, top: position.y, width: PANEL.width, maxHeight: PANEL.height }}
    >
      <div className="flex cursor-move items-center justify-between border-b border-cyan-500/30 px-3 py-2 select-none" onPointerDown={startDrag}>
        <span className="font-semibold text-cyan-300">Design Tweaker</span>
        <div className="flex gap-2" onPointerDown={(e) => e.stopPropagation()}>
          <button type="button" title="Copy changed values" className="cursor-pointer hover:text-cyan-300" onClick={copy}>
            <Copy size={14} />
          </button>
          <button type="button" title="Reset" className="cursor-pointer hover:text-cyan-300" onClick={() => update(defaultTweakValues())}>
            <RotateCcw size={14} />
          </button>
          <button type="button" title="Close" className="cursor-pointer hover:text-cyan-300" onClick={close}>
            <X size={14} />
          </button>
        </div>
      </div>
      <div className="flex gap-1 px-3 pt-2">
        {(["veh", "sk"] as const).map((f) => (
          <button
            key={f}
            type="button"
            className={f === family ? "btn-neon py-0.5" : "cursor-pointer rounded px-3 py-0.5 text-gray-400"}
            onClick={() => setFamily(f)}
          >
            {f === "veh" ? "Vehicle editor" : "Skills editor"}
          </button>
        ))}
        <button type="button" className="btn-neon-magenta ml-auto py-0.5" onClick={() => update(defaultTweakValues())}>
          Reset
        </button>
      </div>
      <div className="space-y-1 overflow-y-auto px-3 py-2">
        {TWEAK_SPECS.filter((s) => s.key.startsWith(`${family}-`)).map((spec) => (
          <label key={spec.key} className="grid grid-cols-[1fr_5rem_3.5rem] items-center gap-2" title={spec.key}>
            <span className="truncate text-gray-300">{spec.label}</span>
            <input
              type="range"
              min={spec.min}
              max={spec.max}
              step={spec.step}
              value={values[spec.key]}
              onChange={(e) => update({ ...values, [spec.key]: clampTweak(spec.key, Number(e.target.value)) })}
            />
            <input
              type="number"
              className="input-neon px-1 py-0.5"
              min={spec.min}
              max={spec.max}
              step={spec.step}
              value={values[spec.key]}
              onChange={(e) => update({ ...values, [spec.key]: clampTweak(spec.key, Number(e.target.value)) })}
            />
          </label>
        ))}
      </div>
    </div>
  );
}
