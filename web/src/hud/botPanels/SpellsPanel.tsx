// The "Spells (V2)" tool panel: the selected projectile's motion extension (homing, spiral) and its
// procedural look, kept in the playground store while the session lasts.
import type { ReactNode } from "react";
import { defaultSpellVisual, readSpellExtensions, VISUAL_PRESETS, type SpellExtensions, type SpellVisual } from "../../play/spellExtensions";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { ToolPanelFrame } from "../ToolPanelFrame";

const HOMING = [
  ["none", "Standard projectile (v1)", ""],
  ["heat", "Heat Seek", "Locks nearest enemy, keeps target"],
  ["nearest", "Nearest", "Re-acquires nearest each tick"],
  ["predictive", "Predictive", "Leads target by velocity"],
] as const;

type NumberKey = "homingTurnRate" | "homingAcquisitionRange" | "homingAcquisitionAngle" | "homingLockDelay" | "homingLoseTargetRange" | "spiralAmplitude" | "spiralFrequency";
const HOMING_FIELDS: [NumberKey, string][] = [
  ["homingTurnRate", "Turn rate (deg/tick)"],
  ["homingAcquisitionRange", "Acquisition range"],
  ["homingAcquisitionAngle", "Acquisition cone (deg)"],
  ["homingLockDelay", "Lock delay (ticks)"],
  ["homingLoseTargetRange", "Lose range"],
];
type VisualNumber = "coreSize" | "glowSize" | "glowIntensity" | "trailLength" | "trailWidth" | "pulseSpeed" | "pulseAmount";
const VISUAL_FIELDS: [VisualNumber, string, number][] = [
  ["coreSize", "Core size", 1], ["glowSize", "Glow size", 1], ["glowIntensity", "Glow intensity", 0.05], ["trailLength", "Trail length", 1],
  ["trailWidth", "Trail width", 1], ["pulseSpeed", "Pulse speed", 1], ["pulseAmount", "Pulse amount", 0.05],
];

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex items-center gap-2">
      <span className="w-36 text-gray-300">{label}</span>
      {children}
    </label>
  );
}

export function SpellsPanel() {
  const ext = readSpellExtensions(usePlaygroundStore((s) => s.v2SpellExtensions));
  const set = (partial: Partial<SpellExtensions>) => usePlaygroundStore.getState().setV2SpellExtensions({ ...ext, ...partial });
  const setVisual = (partial: Partial<SpellVisual>) => set({ visual: { ...(ext.visual ?? defaultSpellVisual()), ...partial } });
  const number = (key: NumberKey, step = 1) => (
    <input className="input-neon w-20" type="number" step={step} value={ext[key]} onChange={(e) => Number.isFinite(Number(e.target.value)) && set({ [key]: Number(e.target.value) })} />
  );
  const v = ext.visual;
  return (
    <ToolPanelFrame panelId="spells" title="Spells (V2)">
      <label className="flex items-center gap-2 font-bold">
        <input type="checkbox" checked={ext.enabled} onChange={(e) => set({ enabled: e.target.checked })} />
        Enable V2 Spell Extensions
      </label>
      <fieldset disabled={!ext.enabled} className="flex flex-col gap-1 disabled:opacity-50">
        <div className="mt-2 font-bold text-fuchsia-300">Homing</div>
        {HOMING.map(([mode, label, hint]) => (
          <label key={mode} className="flex items-center gap-1">
            <input type="radio" name="homing-mode" checked={ext.homingMode === mode} onChange={() => set({ homingMode: mode })} />
            <span>{label}</span>
            {hint && <span className="text-gray-500">{hint}</span>}
          </label>
        ))}
        {ext.homingMode !== "none" && HOMING_FIELDS.map(([key, label]) => <Row key={key} label={label}>{number(key)}</Row>)}
        <div className="mt-2 font-bold text-fuchsia-300">Spiral / Wave</div>
        <Row label="Amplitude">{number("spiralAmplitude", 0.1)}</Row>
        <Row label="Frequency (cycles/100 ticks)">{number("spiralFrequency", 0.1)}</Row>
        <div className="mt-2 font-bold text-fuchsia-300">Procedural Visuals</div>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={v !== null} onChange={(e) => set({ visual: e.target.checked ? defaultSpellVisual() : null })} />
          Draw procedurally
        </label>
        {v && (
          <>
            <Row label="Preset">
              <select className="input-neon" value={v.preset} onChange={(e) => setVisual({ preset: e.target.value })}>
                {VISUAL_PRESETS.map((p) => <option key={p} value={p}>{p}</option>)}
              </select>
            </Row>
            <Row label="Primary colour"><input type="color" value={v.primaryColor} onChange={(e) => setVisual({ primaryColor: e.target.value })} /></Row>
            <Row label="Glow colour"><input type="color" value={v.glowColor} onChange={(e) => setVisual({ glowColor: e.target.value })} /></Row>
            {VISUAL_FIELDS.map(([key, label, step]) => (
              <Row key={key} label={label}>
                <input className="input-neon w-20" type="number" step={step} value={v[key]} onChange={(e) => Number.isFinite(Number(e.target.value)) && setVisual({ [key]: Number(e.target.value) })} />
              </Row>
            ))}
            <label className="flex items-center gap-2">
              <input type="checkbox" checked={v.additive} onChange={(e) => setVisual({ additive: e.target.checked })} />
              Additive blending
            </label>
          </>
        )}
      </fieldset>
    </ToolPanelFrame>
  );
}
