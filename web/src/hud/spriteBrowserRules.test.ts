import { describe, expect, it } from "vitest";
import { draggedBrowser, resizedBrowser, storedBrowserPosition, storedBrowserSize } from "./spriteBrowserRules";

const storage = (values: Record<string, string>) => ({ getItem: (k: string) => values[k] ?? null });

describe("sprite browser window", () => {
  it("starts at its defaults when nothing or junk is stored, and at the stored place otherwise", () => {
    expect(storedBrowserPosition(storage({}))).toEqual({ x: 40, y: 80 });
    expect(storedBrowserSize(storage({ itm_sprite_palette_size: "{bad" }))).toEqual({ width: 440, height: 420 });
    expect(storedBrowserPosition(storage({ itm_sprite_palette_pos: '{"x":300,"y":12}' }))).toEqual({ x: 300, y: 12 });
    expect(storedBrowserSize(storage({ itm_sprite_palette_size: '{"width":100,"height":900}' }))).toEqual({ width: 280, height: 900 });
  });

  it.each([
    [{ x: -1000, y: -20 }, { x: -340, y: 0 }],
    [{ x: 5000, y: 5000 }, { x: 1180, y: 670 }],
    [{ x: 200, y: 300 }, { x: 200, y: 300 }],
  ])("keeps a window dragged to %o at %o", (pos, kept) => {
    expect(draggedBrowser(pos, { width: 440, height: 420 }, { width: 1280, height: 720 })).toEqual(kept);
  });

  it("never resizes below 280 × 240", () => {
    expect(resizedBrowser({ width: 10, height: 239.6 })).toEqual({ width: 280, height: 240 });
  });
});
