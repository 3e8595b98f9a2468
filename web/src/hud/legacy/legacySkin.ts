// The classic screen's skin as the zone configuration describes it: art and font entries
// (archive, entry), integer metrics with 24-bit colours, and the radar's colours. Keys are
// read in any case; a missing or unreadable value keeps its default.
import { cfgLines, readCfgSection, type CfgSection } from "../../formats/zoneCfg";

export interface SkinEntry {
  archive: string;
  entry: string;
}

const UIART = "uiart";

export const ART_DEFAULTS: Record<string, string> = {
  button1: "button1",
  button2: "button2",
  button3: "button3",
  button4: "button4",
  button5: "button5",
  cashback: "cashback",
  cursors: "cursors",
  guage: "gguage",
  guageback: "gback",
  header1: "header1",
  header2: "header2",
};

export const FONT_COUNT = 15;

export const METRIC_DEFAULTS: Record<string, number | string> = {
  buttonFont: 3, buttonFontColor: 7, buttonHighlightFont: 3, buttonHighlightFontColor: 4, buttonSize: 3, displayEncumbrance: 1,
  flagStatusBubbleButtonSize: 2, flagStatusBubbleFont: 2, flagStatusBubbleFontColor: 6, gapFill: 8355711,
  guageEnergyTX: 48, guageEnergyTY: 33, guageEnergyX: 21, guageEnergyY: 0, guageFont: 1, guageFontColor: 0,
  guageHealthTX: 100, guageHealthTY: 33, guageHealthX: 73, guageHealthY: 0, guageUnitTX: 152, guageUnitTY: 33, guageUnitX: 125, guageUnitY: 0,
  inventoryListBoxBottomHeight: 8, inventoryListBoxTopHeight: 8, keystrokeBubbleButtonSize: 2, keystrokeBubbleFont: 2, keystrokeBubbleFontColor: 6,
  mainFill: 2105376, menuBorderColor: 7617177, menuBounce: 1, menuButtonSize: 3, menuDisabledFont: 3, menuDisabledFontColor: 8,
  menuFillColor: 2097184, menuFont: 3, menuFontColor: 0, menuSelectFont: 3, menuSelectFontColor: 4, menuTitleFont: 4, menuTitleFontColor: 4,
  messageBorderFirst: 1, messageBorderLeft: 10, messageBorderRight: 10, messageBorderTop: 16, messageFill: 2105376, notepadFill: 16777215,
  notepadListBoxBottom: 16, notepadListBoxLeft: 16, notepadListBoxTop: 20, notepadListTextLeft: 16, notepadListTextWidth: 140,
  playerListBoxBottomHeight: 8, playerListBoxTopHeight: 8, playerListCountFont: 1, playerListCountFontColor: 2,
  playerListCountLocationX: -1, playerListCountLocationY: 10, playerListCountString: "Players: %d", scoreBorderColor: 7617177,
};

export const RADAR_DEFAULTS: Record<string, number> = {
  colorEnemy: 16728128, colorFlag: 16777215, colorFriendly: 16776960, colorSelf: 65280, colorSoccerBall: 16777215,
  fontColorEnemy: 1, fontColorFriendly: 4, fontColorSelf: 2,
};

export interface LegacySkin {
  art: Record<string, SkinEntry | null>;
  fonts: (SkinEntry | null)[];
  metrics: Record<string, number | string>;
  radar: Record<string, number>;
}

/** "archive, entry" as an entry; null when either part is missing. */
function entryOf(value: string | undefined): SkinEntry | null | undefined {
  if (value === undefined) return undefined;
  const comma = value.indexOf(",");
  if (comma < 0) return null;
  const archive = value.slice(0, comma).trim();
  const entry = value.slice(comma + 1).trim();
  return archive && entry ? { archive, entry } : null;
}

/** A decimal or "0x" hex integer; null when unreadable. */
export function skinInteger(value: string | undefined): number | null {
  if (value === undefined) return null;
  const v = value.trim();
  if (/^0x[0-9a-f]+$/i.test(v)) return parseInt(v.slice(2), 16);
  return /^[+-]?\d+$/.test(v) ? parseInt(v, 10) : null;
}

function readNumbers<T extends Record<string, number | string>>(section: CfgSection, defaults: T): T {
  const out: Record<string, number | string> = {};
  for (const [key, fallback] of Object.entries(defaults)) {
    const raw = section.get(key.toLowerCase());
    out[key] = typeof fallback === "string" ? (raw ?? fallback) : (skinInteger(raw) ?? fallback);
  }
  return out as T;
}

export function readLegacySkin(cfgText: string): LegacySkin {
  const lines = cfgLines(cfgText);
  const artSection = readCfgSection(lines, "Uiart");
  const fontSection = readCfgSection(lines, "UiartFont");
  const art: Record<string, SkinEntry | null> = {};
  for (const [key, entry] of Object.entries(ART_DEFAULTS)) {
    const given = entryOf(artSection.get(key.toLowerCase()));
    art[key] = given === undefined ? { archive: UIART, entry } : given;
  }
  const fonts = Array.from({ length: FONT_COUNT }, (_, i) => {
    const given = entryOf(fontSection.get(`font${i}`));
    if (given !== undefined) return given;
    return i < 5 ? { archive: UIART, entry: `font${i + 1}` } : null;
  });
  return {
    art,
    fonts,
    metrics: readNumbers(readCfgSection(lines, "UiartMetrics"), METRIC_DEFAULTS),
    radar: readNumbers(readCfgSection(lines, "Radar"), RADAR_DEFAULTS),
  };
}

/** The skin with every art entry taken from one archive ("uiart" or "UIMode"), fonts as configured. */
export function skinFromArchive(skin: LegacySkin, archive: string): LegacySkin {
  return { ...skin, art: Object.fromEntries(Object.keys(ART_DEFAULTS).map((k) => [k, { archive, entry: ART_DEFAULTS[k] }])) };
}
