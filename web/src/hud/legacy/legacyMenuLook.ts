// The ESC menu in the classic screen's look: the zone's menu fill and border colours and its
// button art as the buttons' background. The classic screen publishes the skin it loaded here.
import { createStore } from "zustand/vanilla";
import type { SkinArt } from "./legacyArt";
import { cssColour, fontColour } from "./legacyDraw";

export interface LoadedLegacySkin {
  art: SkinArt | null;
  metrics: Record<string, number | string>;
}

export const legacySkinStore = createStore<{ loaded: LoadedLegacySkin | null }>()(() => ({ loaded: null }));

export interface LegacyMenuLook {
  panel: { background: string; borderColor: string };
  title: string;
  text: string;
  /** The button art key the buttons use ("button1".."button5"). */
  buttonArt: string;
}

/** Colours from the metrics; the button art chosen by `menuButtonSize` (1-5, else 3). */
export function legacyMenuLook(metrics: Readonly<Record<string, number | string>>): LegacyMenuLook {
  const size = Number(metrics.menuButtonSize);
  return {
    panel: { background: cssColour(metrics.menuFillColor ?? 2097184), borderColor: cssColour(metrics.menuBorderColor ?? 7617177) },
    title: fontColour(metrics.menuTitleFontColor ?? 4),
    text: fontColour(metrics.menuFontColor ?? 0),
    buttonArt: `button${Number.isInteger(size) && size >= 1 && size <= 5 ? size : 3}`,
  };
}

/** The first frame of the button art as an image address for the buttons' background; none without art. */
export function buttonArtUrl(loaded: LoadedLegacySkin | null, key: string): string | null {
  const frame = loaded?.art?.art.get(key)?.[0] ?? loaded?.art?.art.get("button1")?.[0];
  try {
    return frame ? frame.toDataURL() : null;
  } catch {
    return null;
  }
}
