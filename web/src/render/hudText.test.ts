import { describe, expect, it, vi } from "vitest";
import type { BitmapFont } from "./bitmapFonts";
import { areaFontFamily, FONT_FAMILIES, HudText, hudTextLook } from "./hudText";

describe("HUD text", () => {
  it("takes the area's family, else the all-areas family, else bitmap text", () => {
    expect(areaFontFamily({ fontFamilyChat: "georgia", fontFamilyAll: "consolas" }, "chat")).toBe("Georgia, serif");
    expect(areaFontFamily({ fontFamilyChat: "default", fontFamilyAll: "comicsans" }, "chat")).toBe("'Comic Sans MS', cursive");
    expect(areaFontFamily({ fontFamilyKillFeed: "franklingothic" }, "killFeed")).toBe("'Franklin Gothic Medium', sans-serif");
    expect(areaFontFamily({ fontFamilyAll: "default" }, "radar")).toBeNull();
    expect(FONT_FAMILIES).toHaveLength(28);
  });

  it.each([
    ["bitmap when ready", { text: "a", font: 3 }, true, { mode: "bitmap", sizePx: 0 }],
    ["monospace until the fonts load", { text: "a", font: 3 }, false, { mode: "placeholder", family: "monospace", sizePx: 10 }],
    ["CSS mode with the default family", { text: "a", font: 5, settings: { hudFontMode: "css" } }, true, { mode: "css", family: "'Segoe UI', Consolas, monospace", sizePx: 14 }],
    ["CSS for an area family", { text: "a", font: 7, area: "bars" as const, settings: { fontFamilyBars: "arial" } }, true, { mode: "css", family: "Arial, sans-serif", sizePx: 9 }],
    ["no shadow when switched off", { text: "a", settings: { hudTextShadow: false } }, true, { shadow: null }],
  ])("shows %s", (_, options, ready, look) => {
    expect(hudTextLook(options, ready)).toMatchObject(look);
  });

  it("redraws only when something changes and switches to bitmap text once the fonts are ready", () => {
    let ready = false;
    let onReady: () => void = () => undefined;
    const font = { glyphs: new Map(), lineHeight: 5, spaceWidth: 2, atlas: { width: 1, height: 1, rgba: new Uint8ClampedArray(4) } } as BitmapFont;
    const fonts = { ready: () => ready, font: vi.fn(() => font), onReady: (fn: () => void) => ((onReady = fn), () => undefined) };
    const t = new HudText({ text: "hi", colour: "#ff0000" }, fonts);
    expect(t.element.textContent).toBe("hi");
    expect(t.getCanvas()).toBeNull();
    ready = true;
    onReady();
    expect(t.getCanvas()?.width).toBe(8);
    t.setColor("#ff0000");
    t.setText("hi");
    expect(fonts.font).toHaveBeenCalledTimes(1);
    t.setText("hi!");
    expect(fonts.font).toHaveBeenCalledTimes(2);
  });
});
