// @vitest-environment node
import { describe, expect, it } from "vitest";
import { handleZpkParse } from "./zpkParseProtocol";
import { buildZpk, encodeRows } from "../formats/testing/zpkFixtures";

describe("zpkParse worker protocol", () => {
  it("answers with the sprite and hands over each frame's pixel buffer once", () => {
    const bytes = buildZpk({
      version: 5,
      frames: [
        { width: 2, height: 1, payload: encodeRows([1, 2], 2, 1) },
        { width: 1, height: 1, payload: encodeRows([3], 1, 1) },
      ],
    });
    const { response, transfer } = handleZpkParse({ id: 7, buffer: bytes.buffer as ArrayBuffer });
    expect(response.id).toBe(7);
    if (!("zpk" in response)) throw new Error("expected a sprite");
    expect(response.zpk.frames.map((f) => Array.from(f.pixels))).toEqual([[1, 2], [3]]);
    expect(transfer).toHaveLength(2);
    expect(new Set(transfer).size).toBe(2);
    expect(transfer).toContain(response.zpk.frames[0].pixels.buffer);
  });

  it("answers a failure with its text", () => {
    const { response, transfer } = handleZpkParse({ id: 3, buffer: Uint8Array.from([9, 0]).buffer });
    expect(response).toEqual({ id: 3, error: "Unsupported ZPK version: 9" });
    expect(transfer).toEqual([]);
  });
});
