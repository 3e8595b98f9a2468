// The converter's settings: metadata, frame size and timing, palette and quality. One section
// is open at a time.
import { useState, type ReactNode } from "react";
import { descriptionProblem, MAX_COLORS, maxColorsProblem, MIN_COLORS } from "../../hooks/imageConverter";
import type { ConversionOptions } from "../../stores/appStore";
import { useAppStore } from "../../stores/useAppStore";
import { readRecent, RECENT_BLO_KEY, RECENT_CATEGORY_KEY } from "../../stores/converterPresets";

type Section = "metadata" | "frame" | "palette";
const SCALE_BUTTONS = [0.1, 0.25, 0.5, 0.75, 1, 1.5, 2];

const intOr = (text: string, fallback: number) => {
  const v = parseInt(text, 10);
  return Number.isFinite(v) ? v : fallback;
};

function Fold(props: { id: Section; title: string; open: Section | null; onToggle(id: Section): void; children: ReactNode }) {
  const isOpen = props.open === props.id;
  return (
    <div className="rounded border border-cyan-900/50">
      <button type="button" className="flex w-full justify-between px-3 py-2 text-left text-sm font-semibold text-cyan-200" onClick={() => props.onToggle(props.id)}>
        {props.title}
        <span>{isOpen ? "▾" : "▸"}</span>
      </button>
      {isOpen && <div className="flex flex-col gap-2 px-3 pb-3 text-sm">{props.children}</div>}
    </div>
  );
}

function Field(props: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1 text-xs text-gray-300">
      {props.label}
      {props.children}
    </label>
  );
}

function Check(props: { label: string; checked: boolean; disabled: boolean; onChange(v: boolean): void }) {
  return (
    <label className="flex items-center gap-2 text-xs text-gray-300">
      <input type="checkbox" checked={props.checked} disabled={props.disabled} onChange={(e) => props.onChange(e.target.checked)} />
      {props.label}
    </label>
  );
}

export function SettingsForm() {
  const [open, setOpen] = useState<Section | null>("metadata");
  const options = useAppStore((s) => s.options);
  const bloFilename = useAppStore((s) => s.bloFilename);
  const disabled = useAppStore((s) => s.isProcessing);
  const originalWidth = useAppStore((s) => s.originalWidth);
  const originalHeight = useAppStore((s) => s.originalHeight);
  const scaleFactor = useAppStore((s) => s.scaleFactor);
  const pauseForReview = useAppStore((s) => s.pauseForReview);
  const st = useAppStore.getState;
  const set = (patch: Partial<ConversionOptions>) => st().setOptions(patch);
  const toggle = (id: Section) => setOpen((cur) => (cur === id ? null : id));
  const problem = descriptionProblem(options.description);
  const scale = typeof scaleFactor === "number" ? scaleFactor : parseFloat(scaleFactor) || 1;

  return (
    <fieldset disabled={disabled} className="flex flex-col gap-2">
      <datalist id="recent-categories">
        {readRecent(RECENT_CATEGORY_KEY).map((v) => (
          <option key={v} value={v} />
        ))}
      </datalist>
      <datalist id="recent-blo-names">
        {readRecent(RECENT_BLO_KEY).map((v) => (
          <option key={v} value={v} />
        ))}
      </datalist>
      <Fold id="metadata" title="Metadata" open={open} onToggle={toggle}>
        <Field label="Category (max 31 chars)">
          <input className="input-neon px-2 py-1" maxLength={31} required list="recent-categories" value={options.category} onChange={(e) => set({ category: e.target.value })} />
        </Field>
        <Field label="ZPK Filename (description, max 47 chars)">
          <input className="input-neon px-2 py-1" maxLength={47} required value={options.description} data-testid="description" onChange={(e) => set({ description: e.target.value })} />
          <span className="text-gray-500">
            ZPK filename: {options.description} ({options.description.length})
          </span>
          {problem && (
            <span className="text-red-400" role="alert">
              {problem}
            </span>
          )}
        </Field>
        <Field label="BLO Filename">
          <input className="input-neon px-2 py-1" required list="recent-blo-names" value={bloFilename} data-testid="blo-filename" onChange={(e) => st().setSetting("bloFilename", e.target.value)} />
          <span className="text-gray-500">Prefixes: "f_" for floor textures, "o_" for map object sprites, none for weapons, vehicles and effects.</span>
        </Field>
      </Fold>
      <Fold id="frame" title="Frame Dimensions & Timing" open={open} onToggle={toggle}>
        <div className="grid grid-cols-2 gap-2">
          <Field label="Width (px)">
            <input className="input-neon px-2 py-1" value={options.frameWidth} onChange={(e) => set({ frameWidth: intOr(e.target.value, 0) })} />
          </Field>
          <Field label="Height (px)">
            <input className="input-neon px-2 py-1" value={options.frameHeight} onChange={(e) => set({ frameHeight: intOr(e.target.value, 0) })} />
          </Field>
          <Field label="Rows">
            <input className="input-neon px-2 py-1" value={options.rows} onChange={(e) => set({ rows: intOr(e.target.value, 1) })} />
          </Field>
          <Field label="Columns">
            <input className="input-neon px-2 py-1" value={options.columns} onChange={(e) => set({ columns: intOr(e.target.value, 1) })} />
          </Field>
        </div>
        <Field label={`Scale (original ${originalWidth} × ${originalHeight})`}>
          <input
            className="input-neon px-2 py-1"
            type="number"
            min={0.01}
            max={10}
            step={0.1}
            value={scaleFactor}
            onChange={(e) => {
              const v = parseFloat(e.target.value);
              st().setScaleFactor(Number.isFinite(v) && v >= 0.01 && v <= 10 ? v : e.target.value);
            }}
          />
          <div className="flex flex-wrap gap-1">
            {SCALE_BUTTONS.map((v) => (
              <button key={v} type="button" className="btn-neon px-2 py-0.5 text-xs" onClick={() => st().setScaleFactor(v)}>
                {v}
              </button>
            ))}
          </div>
        </Field>
        {scale < 1 && (
          <>
            <Check label="Preserve Seamless Edges" checked={options.preserveSeamless} disabled={disabled} onChange={(v) => set({ preserveSeamless: v })} />
            <Check label="Pause After Scale for Review" checked={pauseForReview} disabled={disabled} onChange={(v) => st().setSetting("pauseForReview", v)} />
          </>
        )}
        <div className="grid grid-cols-2 gap-2">
          <Field label="Animation time (ms)">
            <input className="input-neon px-2 py-1" value={options.animationTime} onChange={(e) => set({ animationTime: intOr(e.target.value, 0) })} />
          </Field>
          <Field label="Y-sort adjust">
            <input className="input-neon px-2 py-1" value={options.ySortAdjust} onChange={(e) => set({ ySortAdjust: intOr(e.target.value, 0) })} />
          </Field>
        </div>
      </Fold>
      <Fold id="palette" title="Palette & Quality" open={open} onToggle={toggle}>
        <Field label={`Max Colors (${MIN_COLORS}-${MAX_COLORS})`}>
          <input
            className="input-neon px-2 py-1"
            type="number"
            min={MIN_COLORS}
            max={MAX_COLORS}
            value={options.maxColors}
            onChange={(e) => set({ maxColors: intOr(e.target.value, 256) })}
          />
          {maxColorsProblem(options.maxColors) && (
            <span className="text-red-400" role="alert">
              {maxColorsProblem(options.maxColors)}
            </span>
          )}
        </Field>
        <Check label="Enable Dithering" checked={options.enableDithering} disabled={disabled} onChange={(v) => set({ enableDithering: v })} />
        <Check label="Preserve Transparency" checked={options.preserveTransparency} disabled={disabled} onChange={(v) => set({ preserveTransparency: v })} />
        <Check label="Clean Isolated Transparency Pixels" checked={options.cleanIsolatedTransparency} disabled={disabled} onChange={(v) => set({ cleanIsolatedTransparency: v })} />
        <Check label="No Compression" checked={options.noCompression} disabled={disabled} onChange={(v) => set({ noCompression: v })} />
      </Fold>
    </fieldset>
  );
}
