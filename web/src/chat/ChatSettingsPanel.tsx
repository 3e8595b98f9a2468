// Settings of the chat window and the social chat panel: appearance, timestamps, animation,
// sounds, third-party embeds and the per-kind message filters.
import type { ChatStore, ChatWindowSettings } from "./chatStore";

export const FILTER_KINDS: readonly [kind: string, label: string][] = [
  ["public", "Public"], ["team", "Team"], ["private", "Private / PM"], ["squad", "Squad"], ["channel", "Chat channels"],
  ["arena", "Arena / sysop"], ["join", "Entering / Leaving"], ["kill", "Kills"], ["system", "System"],
  ["feedback", "Command feedback"], ["notification", "Notifications"],
];

function Range({ label, value, min, max, step, onChange }: { label: string; value: number; min: number; max: number; step: number; onChange(v: number): void }) {
  return (
    <label className="flex items-center justify-between gap-2">
      <span>{label}</span>
      <input type="range" aria-label={label} min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.target.value))} />
    </label>
  );
}

function Choice<T extends string>({ label, value, options, onChange }: { label: string; value: T; options: readonly [T, string][]; onChange(v: T): void }) {
  return (
    <label className="flex items-center justify-between gap-2">
      <span>{label}</span>
      <select aria-label={label} className="bg-gray-800" value={value} onChange={(e) => onChange(e.target.value as T)}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

function Check({ label, value, onChange }: { label: string; value: boolean; onChange(v: boolean): void }) {
  return (
    <label className="flex items-center gap-2">
      <input type="checkbox" checked={value} onChange={(e) => onChange(e.target.checked)} />
      {label}
    </label>
  );
}

export function ChatSettingsPanel({ store, settings, onClose }: { store: ChatStore; settings: ChatWindowSettings; onClose(): void }) {
  const set = (patch: Partial<ChatWindowSettings>) => store.getState().updateSettings(patch);
  const hidden = new Set(settings.hiddenKinds);
  return (
    <div data-testid="chat-settings" data-ui-panel className="flex max-h-[70vh] w-72 flex-col gap-1 overflow-y-auto rounded border border-gray-600 bg-gray-900 p-2 text-xs text-gray-200">
      <div className="flex items-center">
        <h3 className="font-semibold">Chat Settings</h3>
        <button type="button" aria-label="Close settings" className="ml-auto" onClick={onClose}>
          ✕
        </button>
      </div>
      <Range label="Panel opacity" value={settings.opacity} min={0} max={1} step={0.05} onChange={(v) => set({ opacity: v })} />
      <Range label="Text opacity" value={settings.textOpacity} min={0} max={1} step={0.05} onChange={(v) => set({ textOpacity: v })} />
      <Range label="Font size" value={settings.fontSize} min={10} max={20} step={1} onChange={(v) => set({ fontSize: v })} />
      <Range label="Line height" value={settings.lineHeight} min={0.8} max={1.2} step={0.05} onChange={(v) => set({ lineHeight: v })} />
      <Range label="Letter spacing" value={settings.letterSpacing} min={-1} max={3} step={0.5} onChange={(v) => set({ letterSpacing: v })} />
      <Choice label="Timestamps" value={settings.timestamps} options={[["off", "Off"], ["always", "On"], ["dynamic", "5min"]]} onChange={(v) => set({ timestamps: v })} />
      <Choice label="Animation" value={settings.animation} options={[["instant", "Instant"], ["typewriter", "Typewriter"], ["fade", "Fade"], ["both", "Both"]]} onChange={(v) => set({ animation: v })} />
      <Choice label="Granularity" value={settings.granularity} options={[["letter", "Letter"], ["word", "Word"]]} onChange={(v) => set({ granularity: v })} />
      <Choice label="Speed" value={settings.speed} options={[["slow", "Slow"], ["medium", "Medium"], ["fast", "Fast"], ["instant", "Instant"]]} onChange={(v) => set({ speed: v })} />
      <Check label="Wrap text" value={settings.wrap} onChange={(v) => set({ wrap: v })} />
      <Check label="PM sound" value={settings.pmSound} onChange={(v) => set({ pmSound: v })} />
      <Check label="Notification sounds" value={settings.notificationSounds} onChange={(v) => set({ notificationSounds: v })} />
      <Range label="Notification vol" value={settings.notificationVolume} min={0} max={1} step={0.05} onChange={(v) => set({ notificationVolume: v })} />
      <Check label="Show images and videos from other sites" value={settings.embeds} onChange={(v) => set({ embeds: v })} />
      <h4 className="mt-1 font-semibold">Show Messages</h4>
      <div className="flex gap-2">
        <button type="button" onClick={() => set({ hiddenKinds: [] })}>
          Show all
        </button>
        <button type="button" onClick={() => set({ hiddenKinds: FILTER_KINDS.map(([k]) => k) })}>
          Hide all
        </button>
      </div>
      {FILTER_KINDS.map(([kind, label]) => (
        <Check
          key={kind}
          label={label}
          value={!hidden.has(kind)}
          onChange={(show) => set({ hiddenKinds: show ? settings.hiddenKinds.filter((k) => k !== kind) : [...settings.hiddenKinds, kind] })}
        />
      ))}
    </div>
  );
}
