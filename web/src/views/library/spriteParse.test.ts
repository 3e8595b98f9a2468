import { describe, expect, it } from "vitest";
import { buildZpk, encodeRows } from "../../formats/testing/zpkFixtures";
import { EntryBytesCache, parseSpriteForDisplay } from "./spriteParse";

const frame = (width: number, height: number) => ({ width, height, payload: encodeRows(new Array(width * height).fill(3), width, height) });
const toBase64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));

describe("sprite parse for display", () => {
  const good = buildZpk({ version: 4, frames: [frame(3, 2), frame(2, 2)] });

  it("reads bytes and base64 alike", () => {
    expect(parseSpriteForDisplay(good)?.frames.length).toBe(2);
    expect(parseSpriteForDisplay(toBase64(good))?.frames[0].width).toBe(3);
  });

  it.each([
    ["fewer than 4 bytes", new Uint8Array([4, 0, 0])],
    ["bad base64", "@@not base64@@"],
    ["no frames", buildZpk({ version: 4, frames: [] })],
    ["an empty first frame", buildZpk({ version: 4, frames: [{ width: 0, height: 0, payload: [] }] })],
    ["a first frame wider than 4095 pixels", buildZpk({ version: 4, frames: [frame(4096, 1)] })],
  ])("gives nothing for %s", (_what, data) => {
    expect(parseSpriteForDisplay(data as Uint8Array | string)).toBeNull();
  });
});

describe("entry bytes cache", () => {
  it("keeps the last 30 entries read, oldest dropped first, a re-read one counting as new", () => {
    const cache = new EntryBytesCache(30);
    for (let i = 0; i < 30; i++) cache.set(`e${i}`, new Uint8Array([i]));
    cache.set("e0", new Uint8Array([0]));
    cache.set("e30", new Uint8Array([30]));
    expect(cache.size).toBe(30);
    expect(cache.get("e1")).toBeUndefined();
    expect(cache.get("e0")).toBeDefined();
    expect(cache.get("e30")).toBeDefined();
  });
});
