// The ESC menu's option pages as tables of settings: each row names a debug-overlay field of the
// playground store, its control and its values. The pages draw the rows; the renderer reads the fields.

export type SettingRow =
  | { kind: "toggle"; label: string; key: string; fallback: boolean; on?: string; off?: string }
  | { kind: "range"; label: string; key: string; min: number; max: number; step: number; fallback: number; format?: (v: number) => string; hint?: string }
  | { kind: "choice"; label: string; key: string; choices: readonly (readonly [label: string, value: string])[]; fallback: string; hint?: string }
  | { kind: "heading"; label: string };

const heading = (label: string): SettingRow => ({ kind: "heading", label });
const toggle = (label: string, key: string, fallback: boolean, on = "ON", off = "OFF"): SettingRow => ({ kind: "toggle", label, key, fallback, on, off });
const range = (label: string, key: string, min: number, max: number, step: number, fallback: number, format?: (v: number) => string, hint?: string): SettingRow => ({
  kind: "range", label, key, min, max, step, fallback, format, hint,
});
const choice = (label: string, key: string, choices: readonly (readonly [string, string])[], fallback: string, hint?: string): SettingRow => ({ kind: "choice", label, key, choices, fallback, hint });
const same = (...values: string[]) => values.map((v) => [v, v] as const);
const percent = (v: number) => `${Math.round(v * 100)}%`;
const fixed = (digits: number) => (v: number) => v.toFixed(digits);

export const RADIUS_CHOICES = [["None", "none"], ["Self", "self"], ["All", "all"]] as const;

export const GRAPHIC_OPTIONS: readonly SettingRow[] = [
  range("Chat Opacity", "chatOpacity", 0.3, 1, 0.05, 0.85, percent),
  choice("Sprite Filtering", "spriteFiltering", [["Smooth", "smooth"], ["Crisp", "crisp"]], "smooth", "Crisp = original-style hard pixels · applies on next zone load"),
  toggle("Spectator Banner", "showSpectatorBanner", true, "Shown", "Hidden"),
  range("LP Map Objects", "lightMapObjects", 0.1, 2, 0.1, 1, fixed(1)),
  range("LP Projectiles", "lightProjectiles", 0.1, 2, 0.1, 1, fixed(1)),
  choice("Font", "hudFontMode", [["Bitmap", "bitmap"], ["CSS", "css"]], "bitmap"),
  toggle("Text Shadow", "hudTextShadow", true),
  heading("Debug Overlays"),
  toggle("Physics Overlay", "showPhysics", false),
  toggle("Vision / LOS", "showLOS", false),
  toggle("LIO Objects", "showLIO", true),
  toggle("Floor & Object Graphics", "showGraphics", true),
  toggle("Sight Line", "showSightLine", false),
  toggle("Dynamic Zoom", "dynamicZoom", false),
  range("Render Scale", "renderScale", 0.5, 2, 0.25, 1, fixed(2)),
  toggle("UI Style", "legacyUi", false, "Legacy (Classic)", "Modern"),
  choice("Ammo Clip Position", "ammoClipMode", [["Sidebar", "sidebar"], ["Belt", "belt"], ["Radar", "radar"], ["Hidden", "none"]], "sidebar"),
  choice("Portal Timer Position", "portalTimerMode", [["Character", "character"], ["HUD", "hud"], ["Item", "item"], ["Hidden", "none"]], "character"),
  choice("Collision Radius", "showCollisionRadius", RADIUS_CHOICES, "none"),
  choice("Physics Radius", "showPhysicsRadius", RADIUS_CHOICES, "none"),
  choice("Spectator Alias Colors", "specAliasColorMode", [["Auto", "auto"], ["Team", "team"], ["White", "white"]], "auto"),
  heading("Nameplates"),
  choice("Show", "nameplateVisibility", same("always", "targeted", "none"), "always"),
  toggle("Alias", "nameplateShowAlias", true),
  toggle("Bounty", "nameplateShowBounty", true),
  choice("HP", "nameplateHpMode", same("bar", "text", "both", "none"), "bar"),
  choice("Energy", "nameplateEnergyMode", [["Numbers", "text"], ["Shield graphic", "graphic"], ["Bar (under the HP bar)", "bar"]], "bar"),
  range("Energy Warning %", "energyWarnPercent", 5, 100, 5, 100, (v) => (v >= 100 ? "always" : `${v}%`)),
  range("Shield Intensity", "shieldIntensity", 0.2, 2, 0.05, 1, fixed(2)),
  range("Shield Size", "shieldScale", 0.5, 1, 0.05, 1, fixed(2)),
  choice("Shield Style", "shieldVariant", same("circuit", "hex", "ring", "pulse"), "circuit"),
  range("Energy Bar Opacity", "nameplateEnergyBarOpacity", 0.2, 1, 0.05, 0.9, percent),
  choice("Color Theme", "nameplateColorTheme", same("vivid", "muted", "pastel", "neon", "monochrome"), "vivid"),
  range("Aim Cone", "aimConeDegrees", 5, 45, 5, 15, (v) => `${v}°`),
  toggle("Death Timer (others)", "showOthersDeathTimer", false),
];

const SIZES = same("small", "medium", "large", "xlarge", "giant");
export const FONT_ELEMENTS = [
  ["Player Alias", "PlayerAlias", "Alias"], ["Player Bars", "PlayerBars", "Bars"], ["Player List", "PlayerList", "PlayerList"],
  ["Inventory", "Inventory", "Inventory"], ["Radar", "Radar", "Radar"], ["Kill Feed", "KillFeed", "KillFeed"],
] as const;

/** Display settings: font size and family per element, HUD element places and the environment fade. */
export function fontOptions(families: readonly { id: string; label: string }[]): SettingRow[] {
  const familyChoices = families.map((f) => [f.label, f.id] as const);
  return [
    heading("Font Size"),
    ...FONT_ELEMENTS.map(([label, size]) => choice(label, `fontSize${size}`, SIZES, "medium")),
    heading("Font Family"),
    ...FONT_ELEMENTS.map(([label, , family]) => choice(label, `fontFamily${family}`, familyChoices, "default")),
    heading("HUD Elements"),
    choice("Ammo Clip", "ammoClipMode", [["Sidebar (Inventory)", "sidebar"], ["Below Character", "belt"], ["Near Radar (Large)", "radar"], ["Hidden", "none"]], "sidebar"),
    choice("Portal Timer", "portalTimerMode", [["Near Character", "character"], ["HUD Panel", "hud"], ["Near Item", "item"], ["Hidden", "none"]], "character"),
    toggle("Chat Bitmap Font", "chatBitmapFont", false),
    heading("Toggles"),
    toggle("Reload Bar", "showReloadBar", true),
    toggle("Sight Line Dots", "showSightLine", false),
    toggle("LOS Fog", "showLOS", false),
    range("Environment Fade", "environmentFade", 0, 1, 0.05, 0, percent),
    range("LOS Opacity", "losOpacity", 0, 1, 0.05, 0.7, percent),
    choice("LOS Mode", "losRenderMode", [["Tiles", "tiles"], ["Soft", "soft"]], "soft"),
  ];
}

export const ZONE_ENTRY_TRANSITIONS = [["None", "none"], ["Fade to Black", "fade"], ["Zoom Blur", "zoomBlur"], ["Camera Descent", "descent"], ["All Combined", "all"]] as const;

/** Misc. options kept with the debug overlays (the rest of that page has its own owners). */
export const MISC_OPTIONS: readonly SettingRow[] = [
  range("Camera Transition Speed", "cameraTransitionSpeed", 1, 20, 0.5, 8, fixed(1)),
  choice("Zone Entry Transition", "zoneEntryTransition", ZONE_ENTRY_TRANSITIONS, "descent", "Cinematic effect when entering a zone"),
];

/** A setting's current value: the stored one when it has the row's type (and lies in range), else the fallback. */
export function settingValue(row: SettingRow, stored: Readonly<Record<string, unknown>>): boolean | number | string | undefined {
  if (row.kind === "heading") return undefined;
  const v = stored[row.key];
  if (row.kind === "toggle") return typeof v === "boolean" ? v : row.fallback;
  if (row.kind === "range") return typeof v === "number" && Number.isFinite(v) ? Math.min(row.max, Math.max(row.min, v)) : row.fallback;
  return typeof v === "string" && row.choices.some(([, value]) => value === v) ? v : row.fallback;
}

/** A range's value snapped to its step (and range), free of binary fraction noise. */
export function snapToStep(value: number, min: number, max: number, step: number): number {
  const snapped = min + Math.round((Math.min(max, Math.max(min, value)) - min) / step) * step;
  return Number(Math.min(max, snapped).toFixed(6));
}

/** "Mute" sets 0; "Unmute" sets 50 %. */
export const toggleMute = (volume: number) => (volume > 0 ? 0 : 50);

export const AUTO_ARENA_MENU_KEY = "zpk_auto_open_arena_menu";
