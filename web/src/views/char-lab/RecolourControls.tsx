// The character lab's team recolour controls: team colour presets and the three colours, class hue
// presets and slider, saturation and value shifts, and "no team".
import { CLASS_HUE_PRESETS, TEAM_PRESETS, type CharLabRecolour } from "./charLabRecolour";

const COLOUR_LABELS = ["Primary", "Secondary", "Tertiary"] as const;

export function RecolourControls({ value, onChange }: { value: CharLabRecolour; onChange: (v: CharLabRecolour) => void }) {
  const set = (fields: Partial<CharLabRecolour>) => onChange({ ...value, ...fields });
  const slider = (label: string, field: "classHue" | "sat" | "val", min: number) => (
    <label className="flex items-center gap-1">
      {label} {value[field]}
      <input type="range" min={min} max={100} value={value[field]} aria-label={label} onChange={(e) => set({ [field]: Number(e.target.value) })} />
    </label>
  );
  return (
    <div className="flex flex-wrap items-center gap-3" data-testid="char-lab-recolour">
      <span className="flex items-center gap-1">
        Team
        {TEAM_PRESETS.map(([name, colors]) => (
          <button key={name} type="button" className="btn-neon px-2" onClick={() => set({ colors })}>{name}</button>
        ))}
      </span>
      {COLOUR_LABELS.map((label, i) => (
        <label key={label} className="flex items-center gap-1">
          {label}
          <input type="color" aria-label={`${label} colour`} value={value.colors[i]}
            onChange={(e) => set({ colors: value.colors.map((c, j) => (j === i ? e.target.value : c)) as unknown as CharLabRecolour["colors"] })} />
        </label>
      ))}
      <select className="input-neon px-1" aria-label="Class preset" value=""
        onChange={(e) => {
          const preset = CLASS_HUE_PRESETS.find(([name]) => name === e.target.value);
          if (preset) set({ classHue: preset[1], sat: preset[2] });
        }}>
        <option value="">Class…</option>
        {CLASS_HUE_PRESETS.map(([name, hue]) => <option key={name} value={name}>{name} ({hue})</option>)}
      </select>
      {slider("Class hue", "classHue", 0)}
      {slider("Saturation", "sat", -100)}
      {slider("Value", "val", -100)}
      <label className="flex items-center gap-1">
        <input type="checkbox" checked={value.noTeam} onChange={(e) => set({ noTeam: e.target.checked })} /> No team
      </label>
    </div>
  );
}
