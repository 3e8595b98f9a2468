// Views of the main window and the sidebar's entries.

export const VIEW_IDS = [
  "home",
  "settings",
  "converter",
  "batch",
  "ai-generator",
  "ai-director",
  "image-tools",
  "palette",
  "floor-textures",
  "asset-mapping",
  "light-lab",
  "char-lab",
  "library",
  "map-viewer",
  "map-editor",
  "lvl-converter",
  "megamap-composer",
  "local-server",
  "skills-editor",
  "vehicle-editor",
  "item-editor",
  "playground",
  "admin",
] as const;

export type ViewId = (typeof VIEW_IDS)[number];

export type SidebarGroup = "main" | "develop" | "legacy";

export interface SidebarEntry {
  id: ViewId;
  label: string;
  group: SidebarGroup;
  adminOnly?: boolean;
}

export const SIDEBAR_ENTRIES: readonly SidebarEntry[] = [
  { id: "home", label: "Home", group: "main" },
  { id: "playground", label: "Play", group: "main" },
  { id: "settings", label: "Settings", group: "main" },
  { id: "admin", label: "Admin Dashboard", group: "main", adminOnly: true },
  { id: "ai-director", label: "AI Director", group: "develop" },
  { id: "converter", label: "Image Converter", group: "develop" },
  { id: "ai-generator", label: "Sprite Upscaler", group: "develop" },
  { id: "image-tools", label: "Clipping Magic", group: "develop" },
  { id: "batch", label: "Batch Process", group: "develop" },
  { id: "asset-mapping", label: "Asset Mapping", group: "develop" },
  { id: "local-server", label: "Local Server", group: "legacy" },
  { id: "library", label: "Content Library", group: "legacy" },
  { id: "map-viewer", label: "LVL Viewer", group: "legacy" },
  { id: "megamap-composer", label: "Megamap Composer", group: "legacy" },
  { id: "skills-editor", label: "Skills Editor", group: "legacy" },
  { id: "vehicle-editor", label: "Vehicle Editor", group: "legacy" },
  { id: "item-editor", label: "Item Editor", group: "legacy" },
  { id: "palette", label: "Palette Editor", group: "legacy" },
  { id: "light-lab", label: "Light Pixel Lab", group: "develop" },
  { id: "char-lab", label: "Char Lab", group: "develop" },
];

export interface SidebarSection {
  heading: string | null;
  entries: SidebarEntry[];
}

const SIMPLE_MODE_IDS: readonly string[] = ["home", "playground", "settings"];
const NO_SIDEBAR_IN_SIMPLE_MODE: readonly string[] = ["home", "playground", "settings", "admin"];

/** The sidebar's sections: the three main entries in simple mode, all three groups in advanced mode. */
export function sidebarSections(advancedMode: boolean, isAdmin: boolean): SidebarSection[] {
  if (!advancedMode) {
    return [{ heading: null, entries: SIDEBAR_ENTRIES.filter((e) => SIMPLE_MODE_IDS.includes(e.id)) }];
  }
  const inGroup = (group: SidebarGroup) =>
    SIDEBAR_ENTRIES.filter((e) => e.group === group && (!e.adminOnly || isAdmin));
  return [
    { heading: null, entries: inGroup("main") },
    { heading: "Develop", entries: inGroup("develop") },
    { heading: "Legacy Tools", entries: inGroup("legacy") },
  ];
}

export function sidebarVisible(advancedMode: boolean, activeView: string, gameFullscreen: boolean): boolean {
  if (gameFullscreen) return false;
  return advancedMode || !NO_SIDEBAR_IN_SIMPLE_MODE.includes(activeView);
}

export const SIDEBAR_COLLAPSED_PX = 64;
export const SIDEBAR_EXPANDED_PX = 208;
