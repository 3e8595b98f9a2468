import { describe, expect, it, vi } from "vitest";
import { WorldSounds } from "./worldSounds";

describe("world sounds of map objects", () => {
  it("reads each sound once from the zone's archive, plays it with volume and pan, and reports a missing one once", async () => {
    const extract = vi.fn(async (path: string, entry: string) => {
      if (entry === "gone.wav") throw new Error("no such entry");
      return new Uint8Array([path.length, entry.length]);
    });
    const play = vi.fn(async () => {});
    const log = vi.fn();
    const s = new WorldSounds("/zones/alpha/", { archives: async () => [{ name: "Doors.blo", path: "/idx/doors.blo" }], extract, play, log });
    expect(await s.play({ blobName: "doors", blobId: "open.wav" }, 0.7, -0.5)).toBe(true);
    expect(await s.play({ blobName: "DOORS", blobId: "OPEN.WAV" }, 2, 0)).toBe(true);
    expect(extract).toHaveBeenCalledTimes(1);
    expect(extract).toHaveBeenCalledWith("/idx/doors.blo", "open.wav");
    expect(play.mock.calls.map((c) => (c as unknown[]).filter((_, i) => i !== 2))).toEqual([["/idx/doors.blo", "open.wav", 0.7, -0.5], ["/idx/doors.blo", "open.wav", 1, 0]]);
    expect(await s.play({ blobName: "doors", blobId: "gone.wav" }, 1, 0)).toBe(false);
    expect(await s.play({ blobName: "doors", blobId: "gone.wav" }, 1, 0)).toBe(false);
    expect(log).toHaveBeenCalledTimes(1);
    expect(await s.play({ blobName: "../x", blobId: "a.wav" }, 1, 0)).toBe(false);
    expect(await s.play({ blobName: "doors", blobId: "open.wav" }, 0, 0)).toBe(false);
  });
});
