import { describe, expect, it } from "vitest";
import { legacyGaugeFrame, legacyMessageHeight, legacyRadarSide, legacyScreen, radarGridText, readLegacySizes } from "./legacyLayout";
import { readLegacySkin, skinInteger } from "./legacySkin";
import { rebindPrompt, rebindStep } from "./weaponRebind";

describe("classic screen layout", () => {
  it.each([[799, 160], [800, 260], [1023, 260], [1024, 300], [1279, 300], [1280, 320], [1599, 320], [1600, 340]])(
    "a %i px wide screen has a %i px radar", (width, side) => expect(legacyRadarSide(width)).toBe(side));

  it.each([[600, 120, 120], [600, 1000, 400], [150, 120, 32], [900, 48, 48]])("height %i with %i stored gives %f", (h, msgH, out) =>
    expect(legacyMessageHeight(h, msgH)).toBe(out));

  it.each([[0, 10, null], [0.5, 10, 4], [0.01, 10, 0], [1, 10, 9], [1.5, 10, 9], [0.5, 0, null], [-0.2, 10, null]])(
    "fraction %f of %i frames draws frame %s", (fraction, frames, frame) => expect(legacyGaugeFrame(fraction, frames)).toBe(frame));

  it("lays the parts out around the radar", () => {
    const screen = legacyScreen(1024, 768, readLegacySizes(undefined), 40);
    expect(screen.radar).toEqual({ x: 724, y: 468, w: 300, h: 300 });
    expect(screen.gauges).toEqual({ x: 724, y: 428, w: 300, h: 40 });
    expect(screen.message).toEqual({ x: 0, y: 648, w: 724, h: 120 });
    expect(screen.notepad).toEqual({ x: 864, y: 0, w: 160, h: 428 });
  });

  it("clamps stored sizes and picks the skin source", () => {
    expect(readLegacySizes(undefined).skin).toBe("uiart");
    expect(readLegacySizes({ radar: 900, msgH: 10, notepadW: 20, gaugeDx: -99, skin: "bogus", listFont: 7 })).toMatchObject({
      radar: 500, msgH: 48, notepadW: 80, gaugeDx: -64, skin: "cfg", listFont: 4, sortByName: true,
    });
  });

  it("prints the grid square and position", () => {
    expect(radarGridText(0, 0)).toBe("A1 0,0");
    expect(radarGridText(2600, 1280)).toBe("C2 2600,1280");
    expect(radarGridText(99999, 0).startsWith("Z1")).toBe(true);
  });
});

describe("skin from the zone configuration", () => {
  it("uses the uiart defaults without a [Uiart] section", () => {
    const skin = readLegacySkin("[Radar]\ncolorSelf=0x00FF00\n");
    expect(skin.art.guage).toEqual({ archive: "uiart", entry: "gguage" });
    expect(skin.art.guageback).toEqual({ archive: "uiart", entry: "gback" });
    expect(skin.fonts[0]).toEqual({ archive: "uiart", entry: "font1" });
    expect(skin.fonts[4]).toEqual({ archive: "uiart", entry: "font5" });
    expect(skin.fonts[5]).toBeNull();
    expect(skin.radar.colorSelf).toBe(65280);
    expect(skin.metrics.playerListCountString).toBe("Players: %d");
  });

  it("reads entries, fonts and metrics in any case, keeping defaults for unreadable values", () => {
    const skin = readLegacySkin(
      ["[UIART]", "Button1 = skin2, btnA", "cursors=broken", "[uiartfont]", "FONT7=fonts,f7", "[UiartMetrics]", "MAINFILL=0x00FF00", "menuBounce=abc", "gapFill=-3"].join("\r\n"),
    );
    expect(skin.art.button1).toEqual({ archive: "skin2", entry: "btnA" });
    expect(skin.art.cursors).toBeNull();
    expect(skin.fonts[7]).toEqual({ archive: "fonts", entry: "f7" });
    expect(skin.metrics).toMatchObject({ mainFill: 65280, menuBounce: 1, gapFill: -3, notepadListTextWidth: 140 });
    expect([skinInteger("0x"), skinInteger("12px")]).toEqual([null, null]);
  });
});

describe("weapon key rebinding", () => {
  const key = (code: string, mods: Partial<{ shiftKey: boolean; ctrlKey: boolean; altKey: boolean }> = {}) =>
    ({ code, key: code, shiftKey: false, ctrlKey: false, altKey: false, ...mods });

  it("prompts, ignores modifiers alone, and answers bound, cancelled or timed out", () => {
    expect(rebindPrompt(3)).toBe("Press a key to bind Weapon-3... (Esc cancels)");
    expect(rebindStep(3, key("ShiftLeft", { shiftKey: true }), 100)).toEqual({ kind: "waiting" });
    expect(rebindStep(3, key("KeyQ", { ctrlKey: true }), 100)).toEqual({
      kind: "bound", binding: { code: "KeyQ", shift: false, ctrl: true, alt: false }, text: "Weapon-3 bound to Ctrl+Q",
    });
    expect(rebindStep(3, key("Escape"), 9999)).toMatchObject({ text: "Rebind cancelled" });
    expect(rebindStep(3, key("KeyQ"), 10000)).toMatchObject({ text: "Rebind timed out" });
    expect(rebindStep(3, null, 10000)).toMatchObject({ text: "Rebind timed out" });
  });
});
