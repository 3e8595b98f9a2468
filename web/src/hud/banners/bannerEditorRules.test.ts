import { describe, expect, it } from "vitest";
import { addRecentColour, hsvToRgb, parseHex, rgbHex, rgbToHsv, shadeRamp } from "./colourRules";
import { bannerExportName, bannerNameOfFile, cellSizeFor, emptyPicture, paintCell, pictureChanged, pictureRgba, resizePicture, sendCheck } from "./bannerEditorRules";
import { channelOfKey, randomUniform, startingColours, uniformStateLine } from "./uniformRules";

describe("colours", () => {
  it.each([
    [0, 1, 1, "#FF0000"], [120, 1, 1, "#00FF00"], [240, 1, 1, "#0000FF"], [60, 0.5, 0.5, "#808040"], [300, 0, 0.2, "#333333"], [360, 1, 1, "#FF0000"],
  ])("hue %d, saturation %d, value %d is %s", (h, s, v, hex) => expect(rgbHex(hsvToRgb(h, s, v))).toBe(hex));

  it("reads back the hue, saturation and value of a colour", () => {
    const hsv = rgbToHsv({ r: 255, g: 128, b: 0 });
    expect([Math.round(hsv.h), hsv.s, hsv.v]).toEqual([30, 1, 1]);
    expect(rgbToHsv({ r: 0, g: 0, b: 0 })).toEqual({ h: 0, s: 0, v: 0 });
  });

  it("accepts only # and six hex digits", () => {
    expect(parseHex("#ff6B6b")).toEqual({ r: 255, g: 107, b: 107 });
    expect([parseHex("ff6b6b"), parseHex("#ff6b6"), parseHex("#ggg000")]).toEqual([null, null, null]);
  });

  it("keeps the 32 newest recent colours, a repeated colour moving to the end", () => {
    let recent: string[] = [];
    for (let i = 0; i < 33; i++) recent = addRecentColour(recent, `#0000${i.toString(16).padStart(2, "0").toUpperCase()}`);
    expect([recent.length, recent[0], recent[31]]).toEqual([32, "#000001", "#000020"]);
    expect(addRecentColour(["#111111", "#222222"], "#111111")).toEqual(["#222222", "#111111"]);
  });

  it("ramps a channel in 16 shades up to the colour itself", () => {
    const ramp = shadeRamp({ r: 160, g: 32, b: 0 });
    expect([ramp.length, ramp[0], ramp[7], ramp[15]]).toEqual([16, { r: 10, g: 2, b: 0 }, { r: 80, g: 16, b: 0 }, { r: 160, g: 32, b: 0 }]);
  });
});

describe("banner editor picture", () => {
  it("resizes keeping the cells that stay and clamps each side to 1..128", () => {
    const red = paintCell(emptyPicture(), 17, 11, "#FF0000");
    const small = resizePicture(red, 2, 2);
    expect([small.length, small[0].length, small.flat().every((c) => c === null)]).toEqual([2, 2, true]);
    const big = resizePicture(red, 300, 0);
    expect([big.length, big[0].length]).toEqual([1, 128]);
    expect(resizePicture(red, 18, 12)[11][17]).toBe("#FF0000");
  });

  it("paints inside the picture only and returns the same picture when nothing changes", () => {
    const pic = emptyPicture(3, 2);
    expect(paintCell(pic, 3, 0, "#FFFFFF")).toBe(pic);
    expect(paintCell(pic, 0, 0, null)).toBe(pic);
    const painted = paintCell(pic, 2, 1, "#FFFFFF");
    expect([painted[1][2], pic[1][2]]).toEqual(["#FFFFFF", null]);
  });

  it("fits whole cells into the panel, never below 2 pixels", () => {
    expect(cellSizeFor({ width: 360, height: 300 }, 18, 12)).toBe(20);
    expect(cellSizeFor({ width: 100, height: 100 }, 128, 128)).toBe(2);
  });

  it("marks a picture changed against the last loaded one", () => {
    const a = emptyPicture();
    expect(pictureChanged(a, emptyPicture())).toBe(false);
    expect(pictureChanged(paintCell(a, 0, 0, "#000080"), a)).toBe(true);
    expect(pictureChanged(resizePicture(a, 19, 12), a)).toBe(true);
  });

  it("exports one pixel per cell, transparent cells clear", () => {
    const pic = pictureRgba(paintCell(emptyPicture(2, 1), 1, 0, "#10A0FF"));
    expect([pic.width, pic.height, [...pic.data]]).toEqual([2, 1, [0, 0, 0, 0, 16, 160, 255, 255]]);
    expect(bannerExportName(18, 12)).toBe("banner_18x12.png");
    expect(bannerNameOfFile("C:\\art/flags/wolf.head.png")).toBe("wolf.head");
  });

  it("needs a ticked player before sending", () => {
    expect(sendCheck(null)).toEqual({ error: "No player ticked" });
    expect(sendCheck({ id: 7, alias: "Ann" })).toEqual({ confirm: "Send this banner to Ann?" });
  });
});

describe("uniform editor", () => {
  it("starts from the custom colours, else the server's, else greys", () => {
    const custom = [{ r: 1, g: 2, b: 3 }, { r: 4, g: 5, b: 6 }, { r: 7, g: 8, b: 9 }] as const;
    expect(startingColours([...custom] as never, [0xff0000, 0x00ff00, 0x0000ff])[0]).toEqual({ r: 1, g: 2, b: 3 });
    expect(startingColours(null, [0xff8000, 0x00ff00, 0x0000ff])[0]).toEqual({ r: 255, g: 128, b: 0 });
    expect(startingColours(null, null).map((c) => c.r)).toEqual([200, 160, 120]);
  });

  it("randomizes within the given ranges", () => {
    const low = randomUniform(() => 0);
    expect([low.classHue, low.classSat, low.classVal, low.colours![0]]).toEqual([0, -40, -30, { r: 128, g: 77, b: 77 }]);
    const high = randomUniform(() => 0.9999999);
    expect([high.classHue, high.classSat, high.classVal]).toEqual([239, 39, 29]);
  });

  it("names its state and its channel keys", () => {
    expect([uniformStateLine(null), uniformStateLine(startingColours(null, null))]).toEqual(["Using server team colors", "Custom colors active (local only)"]);
    expect(["1", "2", "3", "4"].map(channelOfKey)).toEqual([0, 1, 2, null]);
  });
});
