// The playground's tool panels: their labels and keys, and the texts of the panel selector.

export interface ToolPanel {
  id: string;
  label: string;
  /** The key that opens it; null for a panel reached only by its button or Tab. */
  key: string | null;
}

export const TOOL_PANELS: readonly ToolPanel[] = [
  { id: "physics", label: "Physics", key: "1" },
  { id: "timing", label: "Timing", key: "2" },
  { id: "graphics", label: "Graphics", key: "3" },
  { id: "children", label: "Children", key: "4" },
  { id: "damage", label: "Damage Types", key: "5" },
  { id: "weapons", label: "Weapons", key: "6" },
  { id: "dummy", label: "Dummy", key: "7" },
  { id: "map", label: "Map", key: "8" },
  { id: "spells", label: "Spells (V2)", key: "9" },
  { id: "hd-sprites", label: "HD Sprites", key: "0" },
  { id: "dps-calc", label: "DPS Calc", key: null },
];

const keyText = (panel: ToolPanel) => panel.key ?? "−";

export const panelTooltip = (panel: ToolPanel) => `${panel.label} [${keyText(panel)}]`;

/** The badge shown while a panel is open, e.g. "MAP [8]"; none for an unknown id. */
export function openPanelBadge(id: string | null): string | null {
  const panel = TOOL_PANELS.find((p) => p.id === id);
  return panel ? `${panel.label.toUpperCase()} [${keyText(panel)}]` : null;
}

export const PANEL_SELECTOR_HINT = "[Tab] cycle · [Esc] close";
