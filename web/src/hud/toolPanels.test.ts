import { describe, expect, it } from "vitest";
import { decodeFrameBatch } from "./frameBatch";
import { flagBlinksWhite, minimapCaption, minimapPanelHeight, remoteMarkerOpacity, wheelZoom } from "./minimapRules";
import { createSpriteRefLookup } from "./spriteRefLookup";
import { openPanelBadge, panelTooltip, TOOL_PANELS } from "./toolPanels";

describe("panel selector texts", () => {
  it("names each panel with its key", () => {
    expect(TOOL_PANELS.map(panelTooltip)).toContain("Spells (V2) [9]");
    expect(openPanelBadge("hd-sprites")).toBe("HD SPRITES [0]");
    expect(openPanelBadge("dps-calc")).toBe("DPS CALC [−]");
    expect(openPanelBadge(null)).toBeNull();
  });
});

describe("sprite reference look-up", () => {
  const entry = (bloPath: string, entryName: string) => ({ bloPath, entryName });
  const index = new Map([
    ["floors::grass.zpk", entry("/g/floors.blo", "grass.zpk")],
    ["floors::rock", entry("/g/floors.blo", "rock")],
    ["x::sand.zpk", entry("/g/Dunes.BLO", "Sand.zpk")],
    ["y::sand.zpk", entry("/g/other.blo", "sand.zpk")],
    ["z::lava.zpk", entry("/g/z.blo", "lava.zpk")],
  ]);
  const lookup = createSpriteRefLookup(() => index);

  it.each([
    ["the full key first", { archive: "Floors.blo", entry: " GRASS.zpk " }, "grass.zpk"],
    ["then without the extension", { archive: "floors", entry: "rock.zpk" }, "rock"],
    ["then by the archive's file name", { archive: "dunes.lvb", entry: "sand" }, "Sand.zpk"],
    ["then any archive", { archive: "nowhere", entry: "lava" }, "lava.zpk"],
  ])("%s", (_, ref, found) => expect(lookup(ref)?.entryName).toBe(found));

  it("answers none for an unknown entry and rebuilds when the index grows", () => {
    expect(lookup({ archive: "a", entry: "ice" })).toBeNull();
    index.set("w::ice.zpk", entry("/g/w.blo", "ice.zpk"));
    expect(lookup({ archive: "a", entry: "ice" })?.bloPath).toBe("/g/w.blo");
  });
});

describe("batch frame answer", () => {
  function answer(results: unknown[], block: number[]): Uint8Array {
    const json = new TextEncoder().encode(JSON.stringify(results));
    const out = new Uint8Array(4 + json.length + block.length);
    new DataView(out.buffer).setUint32(0, json.length, true);
    out.set(json, 4);
    out.set(block, 4 + json.length);
    return out;
  }
  const palette = [0x11, 0x22, 0x33, 0x00, 0x44, 0x55, 0x66, 0x00];

  it("builds sprites from the data block and keeps failures by request index", () => {
    const results = [
      { i: 100004, ok: true, header: { width: 2, height: 2, light_count: 3, no_compression: true, animation_time: 40 }, pal: [4, 8],
        frames: [{ x: 1, y: 2, w: 2, h: 2, o: 0, s: 4 }, { x: 0, y: 0, w: 0, h: 0, o: 4, s: 0 }] },
      { i: 7, ok: false, error: "no such entry" },
    ];
    const [sprite, failed] = decodeFrameBatch(answer(results, [9, 8, 7, 6, ...palette]));
    if (!("sprite" in sprite)) throw new Error("expected a sprite");
    expect(sprite.index).toBe(100004);
    expect(sprite.sprite.header).toMatchObject({ width: 2, lightCount: 3, compressionFlags: 128, animationTime: 40, frameCount: 2 });
    expect([...sprite.sprite.palette.subarray(0, 3)]).toEqual([0x00332211, 0x00665544, 0]);
    expect(sprite.sprite.frames[0]).toMatchObject({ x: 1, y: 2, width: 2, height: 2, pixels: new Uint8Array([9, 8, 7, 6]) });
    expect(sprite.sprite.frames[1].pixels.length).toBe(0);
    expect(failed).toEqual({ index: 7, error: "no such entry" });
  });

  it("refuses offsets outside the block per result, and a cut answer as a whole", () => {
    const [bad] = decodeFrameBatch(answer([{ i: 1, ok: true, pal: [0, 0], frames: [{ w: 2, h: 2, o: 2, s: 4 }] }], [1, 2, 3]));
    expect(bad).toMatchObject({ index: 1, error: expect.stringContaining("outside the 3-byte data block") });
    expect(() => decodeFrameBatch(new Uint8Array([200, 0, 0, 0, 91]))).toThrow(/announces 200 bytes/);
    expect(() => decodeFrameBatch(new Uint8Array([1]))).toThrow(/shorter/);
  });
});

describe("minimap view", () => {
  it("keeps the wheel zoom within 1..20", () => {
    let zoom = 19;
    for (let i = 0; i < 3; i++) zoom = wheelZoom(zoom, -1);
    expect(zoom).toBe(20);
    for (let i = 0; i < 30; i++) zoom = wheelZoom(zoom, 1);
    expect(zoom).toBe(1);
  });

  it.each([
    [0, 1], [1800, 1], [2400, 0.5], [3000, 0], [5000, 0],
  ])("a remote player updated %i ms ago is drawn at opacity %f", (age, opacity) => expect(remoteMarkerOpacity(age)).toBeCloseTo(opacity));

  it("captions, sizes and blinks as shown", () => {
    expect(minimapCaption(9)).toBe("9.0x · right-drag pan · dbl-click reset");
    expect(minimapCaption(1.05)).toBe("Scroll to zoom");
    expect(minimapPanelHeight(200, 100)).toBe(157);
    expect(minimapPanelHeight(100, 200)).toBe(300);
    expect([599, 600, 799, 800].map(flagBlinksWhite)).toEqual([false, true, true, false]);
  });
});
