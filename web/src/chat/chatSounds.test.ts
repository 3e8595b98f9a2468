import { describe, expect, it, vi } from "vitest";
import { parseZoneSettings } from "../formats/zoneCfg";
import { ChatSounds, readChatSounds } from "./chatSounds";

const cfg = ["[Bong]", "bong1=sounds,ding.wav", "bong5 = Sounds.blo , horn.wav", "bong6=sounds", "bong7=../up,x.wav", "[Other]", "bong2=a,b"].join("\n");
const bongs = parseZoneSettings(cfg).bongs;

describe("chat sounds", () => {
  it("reads the zone's chat sounds, skipping incomplete ones", () => {
    const refs = readChatSounds(bongs);
    expect(refs).toHaveLength(31);
    expect(refs[1]).toEqual({ blobName: "sounds", blobId: "ding.wav" });
    expect(refs[5]).toEqual({ blobName: "Sounds.blo", blobId: "horn.wav" });
    expect(refs[2]).toBeUndefined();
    expect(refs[6]).toBeUndefined();
  });

  it("finds the archive in the folder's index, else in the folder, reads each sound once and refuses folder parts", async () => {
    const extract = vi.fn(async (path: string, entry: string) => new TextEncoder().encode(`${path}|${entry}`));
    const play = vi.fn(async () => undefined);
    const sounds = new ChatSounds({
      archives: async () => [{ name: "SOUNDS.BLO", path: "/zone/SOUNDS.BLO" }],
      extract,
      play,
      log: vi.fn(),
    });
    sounds.setZone("/zone/", bongs);
    expect(await sounds.play(5, 0.5)).toBe(true);
    expect(await sounds.play(5, 0.5)).toBe(true);
    expect(extract).toHaveBeenCalledTimes(1);
    expect(extract).toHaveBeenCalledWith("/zone/SOUNDS.BLO", "horn.wav");
    expect(await sounds.play(7, 0.5)).toBe(false);
    expect(await sounds.play(2, 0.5)).toBe(false);
    expect(await sounds.play(1, 0)).toBe(false);
    expect(await sounds.play(31, 1)).toBe(false);

    const missing = new ChatSounds({ archives: async () => [], extract, play, log: vi.fn() });
    missing.setZone("/z", bongs);
    await missing.play(1, 1);
    expect(extract).toHaveBeenLastCalledWith("/z/sounds.blo", "ding.wav");
  });

  it("starts a sound at once only when the zone names it, so a line's first named sound is the one heard", async () => {
    const play = vi.fn(async () => undefined);
    const sounds = new ChatSounds({ archives: async () => [], extract: async () => new Uint8Array([1]), play, log: vi.fn() });
    sounds.setZone("/z", bongs);
    const first = [2, 5, 1].find((n) => sounds.playNow(n, 0.4));
    expect(first).toBe(5);
    expect([sounds.playNow(1, 0), sounds.playNow(0, 1), sounds.playNow(31, 1), sounds.playNow(6, 1)]).toEqual([false, false, false, false]);
    await vi.waitFor(() => expect(play).toHaveBeenCalledTimes(1));
    expect(play).toHaveBeenCalledWith("/z/Sounds.blo", "horn.wav", new Uint8Array([1]), 0.4);
  });

  it("reports a sound that cannot be read and keeps going", async () => {
    const log = vi.fn();
    const sounds = new ChatSounds({ archives: async () => [], extract: async () => Promise.reject(new Error("no entry")), play: vi.fn(), log });
    sounds.setZone("/z", bongs);
    expect(await sounds.play(1, 1)).toBe(false);
    expect(log).toHaveBeenCalledWith("[Chat] chat sound 1 (sounds, ding.wav) not found: no entry");
  });
});
