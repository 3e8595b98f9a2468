// The ESC menu's option pages: graphic, display (fonts), sound and misc. options drawn from their
// setting tables over the playground store's debug overlays, plus the settings other owners keep.
import { useState } from "react";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { chatStore } from "../../chat/chatStore";
import { FONT_FAMILIES } from "../../render/hudText";
import { AUTO_ARENA_MENU_KEY, fontOptions, GRAPHIC_OPTIONS, MISC_OPTIONS, settingValue, snapToStep, toggleMute, type SettingRow } from "./optionsTables";
import type { MenuGameLinks } from "./menuLinks";
import { FollowFilterSection } from "./FollowFilterSection";

const rowClass = "flex items-center gap-2 py-0.5";

function readText(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeText(key: string, value: string) {
  try {
    localStorage.setItem(key, value);
  } catch (err) {
    console.warn(`[ESC Menu] could not store ${key}:`, err);
  }
}

export function SettingsTable({ rows }: { rows: readonly SettingRow[] }) {
  const overlays = usePlaygroundStore((s) => s.debugOverlays);
  const set = (key: string, value: unknown) => usePlaygroundStore.getState().setDebugOverlays({ [key]: value });
  return (
    <div className="flex flex-col">
      {rows.map((row, i) => {
        if (row.kind === "heading") return <div key={`h${i}`} className="mt-2 text-cyan-300">{row.label}</div>;
        const value = settingValue(row, overlays);
        return (
          <label key={`${row.key}${i}`} className={rowClass} title={"hint" in row ? row.hint : undefined}>
            <span className="w-44 shrink-0">{row.label}</span>
            {row.kind === "toggle" && (
              <button type="button" className="btn-neon px-2" onClick={() => set(row.key, !value)}>
                {value ? row.on : row.off}
              </button>
            )}
            {row.kind === "range" && (
              <>
                <input type="range" min={row.min} max={row.max} step={row.step} value={Number(value)} onChange={(e) => set(row.key, snapToStep(Number(e.target.value), row.min, row.max, row.step))} />
                <span className="w-14 text-right">{row.format ? row.format(Number(value)) : String(value)}</span>
              </>
            )}
            {row.kind === "choice" && (
              <select className="input-neon" value={String(value)} onChange={(e) => set(row.key, e.target.value)}>
                {row.choices.map(([label, v]) => (
                  <option key={v} value={v}>{label}</option>
                ))}
              </select>
            )}
            {"hint" in row && row.hint && <span className="text-gray-500">{row.hint}</span>}
          </label>
        );
      })}
    </div>
  );
}

export function GraphicOptionsPage({ onToggleFullscreen }: { onToggleFullscreen(): void }) {
  return (
    <>
      <div className={rowClass}>
        <span className="w-44 shrink-0">Fullscreen</span>
        <button type="button" className="btn-neon px-2" onClick={onToggleFullscreen}>{document.fullscreenElement ? "ON" : "OFF"}</button>
      </div>
      <SettingsTable rows={GRAPHIC_OPTIONS} />
    </>
  );
}

export const FontOptionsPage = () => <SettingsTable rows={fontOptions(FONT_FAMILIES)} />;

export function SoundOptionsPage({ game }: { game: MenuGameLinks }) {
  const [volume, setVolume] = useState(() => game.volume());
  const change = (v: number) => {
    setVolume(v);
    game.setVolume(v);
  };
  return (
    <div className={rowClass}>
      <span className="w-32">Game Volume</span>
      <input type="range" min={0} max={100} value={volume} onChange={(e) => change(Number(e.target.value))} />
      <span className="w-10 text-right">{volume}%</span>
      <button type="button" className="btn-neon px-2" onClick={() => change(toggleMute(volume))}>{volume > 0 ? "Mute" : "Unmute"}</button>
    </div>
  );
}

export function MiscOptionsPage({ game, connected }: { game: MenuGameLinks; connected: boolean }) {
  const [, redraw] = useState(0);
  const chat = chatStore();
  const view = chat.getState().settings;
  const autoArena = readText(AUTO_ARENA_MENU_KEY) !== "0";
  const [allowSpectators, setAllowSpectators] = useState(true);
  const update = (fn: () => void) => {
    fn();
    redraw((n) => n + 1);
  };
  return (
    <div className="flex flex-col">
      <div className={rowClass}>
        <span className="w-44 shrink-0">Aim Mode</span>
        <button type="button" className="btn-neon px-2" onClick={() => update(game.toggleAimMode)}>{game.aimMode()}</button>
      </div>
      <div className={rowClass} title="When you join the default arena and nobody else is there, open the arena list automatically (once per session)">
        <span className="w-44 shrink-0">Auto-Open Arena List When Alone</span>
        <button type="button" className="btn-neon px-2" onClick={() => update(() => writeText(AUTO_ARENA_MENU_KEY, autoArena ? "0" : "1"))}>{autoArena ? "ON" : "OFF"}</button>
      </div>
      <SettingsTable rows={MISC_OPTIONS.slice(0, 1)} />
      <label className={rowClass} title="Camera offset in facing direction (0% = centered)">
        <span className="w-44 shrink-0">Current View Offset</span>
        <input type="range" min={0} max={100} step={5} value={view.viewOffsetPercent} onChange={(e) => update(() => chat.getState().updateSettings({ viewOffsetPercent: Number(e.target.value) }))} />
        <span className="w-10 text-right">{view.viewOffsetPercent}%</span>
      </label>
      <div className={rowClass}>
        <span className="w-44 shrink-0">Offset Presets (Alt+1-4)</span>
        {view.viewOffsetPresets.slice(0, 4).map((p, i) => (
          <input
            key={i}
            aria-label={`Preset ${i + 1}`}
            className="input-neon w-14"
            type="number"
            min={0}
            max={100}
            value={p}
            onChange={(e) => update(() => chat.getState().updateSettings({ viewOffsetPresets: view.viewOffsetPresets.map((q, k) => (k === i ? snapToStep(Number(e.target.value) || 0, 0, 100, 1) : q)) }))}
          />
        ))}
      </div>
      <label className={rowClass} title="Simulation speed multiplier (also: ?speed 0.25-4 in chat)">
        <span className="w-44 shrink-0">Game Speed</span>
        <input type="range" min={0.25} max={4} step={0.25} disabled={connected} value={game.gameSpeed()} onChange={(e) => update(() => game.setGameSpeed(snapToStep(Number(e.target.value), 0.25, 4, 0.25)))} />
        <span className="w-10 text-right">{game.gameSpeed()}x</span>
      </label>
      <SettingsTable rows={MISC_OPTIONS.slice(1)} />
      <div className={rowClass}>
        <span className="w-44 shrink-0">Allow Spectators</span>
        <button
          type="button"
          className="btn-neon px-2"
          onClick={() => {
            const next = !allowSpectators;
            setAllowSpectators(next);
            if (connected) game.sendAllowSpectator(next).catch((err) => console.warn("[Net] sendAllowSpectator failed:", err));
          }}
        >
          {allowSpectators ? "ON" : "OFF"}
        </button>
      </div>
      <FollowFilterSection weapons={game.weapons} />
    </div>
  );
}
