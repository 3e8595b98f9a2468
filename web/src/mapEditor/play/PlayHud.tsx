// The full-screen play HUD: alias, zoom and frame rate at the top right, and the draggable round
// Health and Shield gauges whose place, size and opacity are kept in the HUD settings.
import { useEffect, useState, type PointerEvent as ReactPointerEvent } from "react";
import { fpsColor, healthColor, keepShieldOnScreen, loadHudSettings, saveHudSettings, type GaugeSettings, type HudSettings } from "./hudSettings";
import { MAX_ENERGY, MAX_HEALTH } from "./playState";
import { usePlayUi } from "./playUiStore";

function Gauge(props: { label: string; fraction: number; color: string; value: number; settings: GaugeSettings; onChange(next: GaugeSettings): void }) {
  const { settings, onChange } = props;
  const [menu, setMenu] = useState(false);
  const onPointerDown = (e: ReactPointerEvent) => {
    if ((e.target as HTMLElement).closest("[data-gauge-menu]")) return;
    const start = { x: e.clientX, y: e.clientY, gx: settings.x, gy: settings.y };
    const move = (m: PointerEvent) => onChange({ ...settings, x: start.gx + m.clientX - start.x, y: start.gy + m.clientY - start.y });
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  useEffect(() => {
    if (!menu) return;
    const close = (e: PointerEvent) => !(e.target as HTMLElement).closest("[data-gauge-menu]") && setMenu(false);
    window.addEventListener("pointerdown", close);
    return () => window.removeEventListener("pointerdown", close);
  }, [menu]);
  const size = settings.size;
  const degrees = Math.max(0, Math.min(1, props.fraction)) * 360;
  return (
    <div className="absolute select-none" style={{ left: settings.x - size / 2, top: settings.y, opacity: settings.opacity }} title="drag to move" onPointerDown={onPointerDown} data-testid={`gauge-${props.label}`}>
      <div className="flex items-center justify-center rounded-full text-xs font-bold text-white" style={{ width: size, height: size, background: `conic-gradient(${props.color} ${degrees}deg, rgba(0,0,0,0.5) 0deg)` }}>
        <div className="flex items-center justify-center rounded-full bg-gray-900" style={{ width: size * 0.75, height: size * 0.75 }}>
          {Math.round(props.value)}
        </div>
      </div>
      <div className="text-center text-[10px] text-gray-200">{props.label}</div>
      <button type="button" data-gauge-menu className="absolute -right-3 -top-1 text-xs text-gray-300" title="Adjust size and opacity" onClick={() => setMenu(!menu)}>
        ⚙
      </button>
      {menu && (
        <div data-gauge-menu className="absolute left-full top-0 z-10 w-40 rounded bg-gray-900 p-2 text-xs text-gray-200">
          <label className="block">
            Size
            <input type="range" min={30} max={200} value={size} onChange={(e) => onChange({ ...settings, size: Number(e.target.value) })} />
          </label>
          <label className="block">
            Opacity
            <input type="range" min={0.1} max={1} step={0.05} value={settings.opacity} onChange={(e) => onChange({ ...settings, opacity: Number(e.target.value) })} />
          </label>
        </div>
      )}
    </div>
  );
}

export function PlayHud({ alias = "" }: { alias?: string }) {
  const health = usePlayUi((s) => s.health);
  const energy = usePlayUi((s) => s.energy);
  const fps = usePlayUi((s) => s.fps);
  const zoom = usePlayUi((s) => s.zoom);
  const [settings, setSettings] = useState<HudSettings>(() => loadHudSettings(window.innerWidth));
  const update = (next: HudSettings) => {
    setSettings(next);
    saveHudSettings(next);
  };
  useEffect(() => {
    const onResize = () => setSettings((s) => keepShieldOnScreen(s, window.innerWidth));
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return (
    <div className="pointer-events-none absolute inset-0 z-20" data-testid="play-hud">
      <div className="pointer-events-auto absolute right-2 top-2 rounded bg-black/60 px-2 py-1 text-xs text-gray-200">
        {alias && <div className="font-bold text-cyan-300">{alias}</div>}
        <div>ZOOM {Math.round(zoom * 100)}%</div>
        <div style={{ color: fpsColor(fps) }}>FPS {fps}</div>
        <div className="text-gray-400">{alias ? "ESC" : "ESC: Set Alias"}</div>
      </div>
      <div className="pointer-events-auto">
        <Gauge label="Health" fraction={health / MAX_HEALTH} color={healthColor(health / MAX_HEALTH)} value={health} settings={settings.hp} onChange={(hp) => update({ ...settings, hp })} />
        <Gauge label="Shield" fraction={energy / MAX_ENERGY} color="#00ccff" value={energy} settings={settings.shield} onChange={(shield) => update({ ...settings, shield })} />
      </div>
    </div>
  );
}
