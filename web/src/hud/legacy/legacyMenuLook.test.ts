import { describe, expect, it } from "vitest";
import { buttonArtUrl, legacyMenuLook } from "./legacyMenuLook";

const canvas = (url: string) => ({ toDataURL: () => url }) as unknown as HTMLCanvasElement;

describe("classic menu look", () => {
  it("takes the metric colours and the button art of menuButtonSize, 3 when out of range", () => {
    expect(legacyMenuLook({ menuFillColor: 2097184, menuBorderColor: 7617177, menuButtonSize: 5, menuTitleFontColor: 4, menuFontColor: 0 })).toEqual({
      panel: { background: "#200020", borderColor: "#743a99" },
      title: "#ffff40",
      text: "#ffffff",
      buttonArt: "button5",
    });
    expect(legacyMenuLook({ menuButtonSize: 9 }).buttonArt).toBe("button3");
    expect(legacyMenuLook({}).buttonArt).toBe("button3");
  });

  it("uses the chosen button art, else button1, else none", () => {
    const art = { art: new Map([["button1", [canvas("one")]], ["button3", [canvas("three")]]]), fonts: new Map() };
    expect(buttonArtUrl({ art, metrics: {} }, "button3")).toBe("three");
    expect(buttonArtUrl({ art, metrics: {} }, "button4")).toBe("one");
    expect(buttonArtUrl({ art: null, metrics: {} }, "button3")).toBeNull();
    const broken = { art: new Map([["button3", [{ toDataURL: () => { throw new Error("tainted"); } } as unknown as HTMLCanvasElement]]]), fonts: new Map() };
    expect(buttonArtUrl({ art: broken, metrics: {} }, "button3")).toBeNull();
  });
});
