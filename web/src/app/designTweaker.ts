// Values of the layout tweaker for the vehicle ("veh-") and skills ("sk-") editors. Each value
// becomes the style property "--dt-" + key on the page root while the tweaker is enabled.

export interface TweakSpec {
  key: string;
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  unit: "px" | "%";
}

export type TweakValues = Record<string, number>;

export const TWEAK_STORAGE = {
  enabled: "design-tweaker-enabled",
  values: "design-tweaker-values",
  position: "design-tweaker-pos",
} as const;

const fontSizes = (family: string, header: number, body: number): TweakSpec[] => [
  { key: `${family}-section-header-fs`, label: "Section header font", value: header, min: 8, max: 24, step: 0.5, unit: "px" },
  { key: `${family}-label-fs`, label: "Label font", value: body, min: 8, max: 20, step: 0.5, unit: "px" },
  { key: `${family}-input-fs`, label: "Input font", value: body, min: 8, max: 20, step: 0.5, unit: "px" },
  { key: `${family}-tree-item-fs`, label: "Tree item font", value: body, min: 8, max: 20, step: 0.5, unit: "px" },
  { key: `${family}-tree-id-fs`, label: "Tree id font", value: 10, min: 7, max: 16, step: 0.5, unit: "px" },
  { key: `${family}-small-fs`, label: "Small font", value: 10, min: 7, max: 16, step: 0.5, unit: "px" },
];

const spacings = (family: string): TweakSpec[] => [
  { key: `${family}-iconrow-py`, label: "Icon row padding", value: 4, min: 0, max: 24, step: 1, unit: "px" },
  { key: `${family}-iconrow-gap`, label: "Icon row gap", value: 6, min: 0, max: 24, step: 1, unit: "px" },
  { key: `${family}-section-header-py`, label: "Section header padding", value: 6, min: 0, max: 24, step: 1, unit: "px" },
  { key: `${family}-section-body-px`, label: "Section body padding x", value: 10, min: 0, max: 32, step: 1, unit: "px" },
  { key: `${family}-section-body-py`, label: "Section body padding y", value: 8, min: 0, max: 32, step: 1, unit: "px" },
  { key: `${family}-section-gap`, label: "Section gap", value: 8, min: 0, max: 32, step: 1, unit: "px" },
];

const labelWidth = (key: string, label: string, value: number): TweakSpec => ({
  key,
  label,
  value,
  min: 60,
  max: 260,
  step: 2,
  unit: "px",
});

export const TWEAK_SPECS: readonly TweakSpec[] = [
  { key: "veh-sidebar-w", label: "Sidebar width", value: 280, min: 180, max: 400, step: 5, unit: "px" },
  { key: "veh-sounds-pct", label: "Sounds column", value: 42, min: 20, max: 70, step: 1, unit: "%" },
  ...fontSizes("veh", 13, 12),
  ...spacings("veh"),
  labelWidth("veh-label-w-default", "Label width", 120),
  labelWidth("veh-label-w-car", "Label width (car)", 130),
  labelWidth("veh-label-w-energy", "Label width (energy)", 130),
  labelWidth("veh-label-w-physics", "Label width (physics)", 140),
  { key: "sk-sidebar-w", label: "Sidebar width", value: 280, min: 180, max: 400, step: 5, unit: "px" },
  ...fontSizes("sk", 13, 12),
  ...spacings("sk"),
  labelWidth("sk-label-w-default", "Label width", 120),
];

const SPEC_BY_KEY = new Map(TWEAK_SPECS.map((s) => [s.key, s]));

export function defaultTweakValues(): TweakValues {
  return Object.fromEntries(TWEAK_SPECS.map((s) => [s.key, s.value]));
}

/** Clamps a value to its key's range; a value that is not a number gives the default. */
export function clampTweak(key: string, value: number): number {
  const spec = SPEC_BY_KEY.get(key);
  if (!spec) return value;
  if (!Number.isFinite(value)) return spec.value;
  return Math.min(spec.max, Math.max(spec.min, value));
}

/** Stored values laid over the defaults; unknown keys are dropped and each value clamped. */
export function loadTweakValues(stored: unknown): TweakValues {
  const values = defaultTweakValues();
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return values;
  for (const [key, raw] of Object.entries(stored as Record<string, unknown>)) {
    if (!SPEC_BY_KEY.has(key) || typeof raw !== "number") continue;
    values[key] = clampTweak(key, raw);
  }
  return values;
}

/** What the copy button puts on the clipboard: the changed values, or all of them when none changed. */
export function tweakExport(values: TweakValues): TweakValues {
  const changed = Object.fromEntries(
    TWEAK_SPECS.filter((s) => values[s.key] !== s.value).map((s) => [s.key, values[s.key]]),
  );
  return Object.keys(changed).length > 0 ? changed : { ...values };
}

/** The style properties set on the page root. */
export function tweakCssProperties(values: TweakValues): [string, string][] {
  return TWEAK_SPECS.map((s) => [`--dt-${s.key}`, `${values[s.key] ?? s.value}${s.unit}`]);
}

export interface PanelPosition {
  x: number;
  y: number;
}

/** Keeps the panel's top-left corner inside the window. */
export function clampPanelPosition(
  pos: PanelPosition,
  viewport: { width: number; height: number },
  panel: { width: number; height: number },
): PanelPosition {
  const maxX = Math.max(0, viewport.width - panel.width);
  const maxY = Math.max(0, viewport.height - Math.min(panel.height, viewport.height));
  return { x: Math.min(maxX, Math.max(0, pos.x)), y: Math.min(maxY, Math.max(0, pos.y)) };
}

export function defaultPanelPosition(viewportWidth: number): PanelPosition {
  return { x: viewportWidth - 340, y: 60 };
}

/** A stored position, if it is one. */
export function parsePanelPosition(stored: unknown): PanelPosition | null {
  if (stored === null || typeof stored !== "object") return null;
  const { x, y } = stored as Record<string, unknown>;
  return typeof x === "number" && typeof y === "number" && Number.isFinite(x) && Number.isFinite(y) ? { x, y } : null;
}
