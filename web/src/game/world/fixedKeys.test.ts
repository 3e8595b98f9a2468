import { describe, expect, it } from "vitest";
import { fixedKeyAction, nextPanel, type FixedKeyContext } from "./fixedKeys";

const ev = (code: string, mods: string[] = []) => ({ code, ctrlKey: mods.includes("ctrl"), shiftKey: mods.includes("shift"), altKey: mods.includes("alt") });
const play: FixedKeyContext = { spectating: false, classicHud: false, objectMenuOpen: false };

describe("fixed keys", () => {
  it.each([
    ["F5", [], play, "toggleChatOverlay"],
    ["KeyR", ["ctrl"], play, "suppress"],
    ["KeyG", ["ctrl"], play, "suppress"],
    ["KeyR", ["ctrl", "shift"], play, "toggleRecorder"],
    ["KeyH", ["shift"], play, "toggleHd"],
    ["KeyH", [], play, null],
    ["Digit3", ["alt"], play, "preset3"],
    ["Digit5", ["alt"], play, null],
    ["KeyE", [], play, "interact"],
    ["KeyE", [], { ...play, spectating: true }, "acceptPortal"],
    ["KeyR", [], play, "resetDummies"],
    ["KeyT", [], play, "toggleOrbit"],
    ["Backquote", [], play, "dismissText"],
    ["F1", [], play, "toggleClassicHud"],
    ["F2", [], play, "togglePlayerList"],
    ["F3", [], play, null],
    ["F3", [], { ...play, classicHud: true }, "expandRadar"],
    ["F4", [], { ...play, classicHud: true }, "expandChat"],
    ["Escape", [], play, null],
    ["Escape", [], { ...play, objectMenuOpen: true }, "closeObjectMenu"],
    ["Tab", [], play, "nextDebugPanel"],
    ["Digit1", [], play, "panel:physics"],
    ["Digit0", [], play, "panel:hd-sprites"],
    ["Digit1", [], { ...play, classicHud: true }, null],
    ["KeyQ", [], play, null],
  ] as [string, string[], FixedKeyContext, string | null][])("%s %j → %s", (code, mods, ctx, want) => {
    expect(fixedKeyAction(ev(code, mods), ctx)).toBe(want);
  });

  it("Tab steps through the panels and wraps after the damage calculator", () => {
    expect(nextPanel(null)).toBe("physics");
    expect(nextPanel("hd-sprites")).toBe("dps-calc");
    expect(nextPanel("dps-calc")).toBe("physics");
  });
});
