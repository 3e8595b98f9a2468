import { describe, expect, it, vi } from "vitest";
import { VehicleType, type Vehicle } from "../formats/veh";
import { characterArchiveCandidates, vehicleSpriteCandidates, vehicleStageGraphic, VehicleSpriteCache } from "./paletteSprites";
import { saveRecording } from "./recordingSave";

const graphic = (blobName: string, blobId: string) => ({ blobName, blobId, lightPermutation: 0, paletteOffset: 0, hsv: { hue: 0, saturation: 0, value: 0 }, animationTime: 0 });

describe("palette editor sprites", () => {
  it("tries the setting, the install folder and its zones folder for man.blo", () => {
    expect(characterArchiveCandidates("/s/man.blo", "/game/", "/game/zones/z1")).toEqual([
      "/s/man.blo", "/game/man.blo", "/game/zones/man.blo", "/game/zones/z1/man.blo",
    ]);
    expect(characterArchiveCandidates("", "", null)).toEqual([]);
  });

  it("lists vehicle archive and entry candidates in order", () => {
    const c = vehicleSpriteCandidates(graphic("tank", "gfx7"), "/z", "/game/man.blo", "/game");
    expect(c.archives).toEqual(["/z/tank", "/z/tank.blo", "/game/tank", "/game/tank.blo", "/game/zones/tank", "/game/zones/tank.blo"]);
    expect(c.entries).toEqual(["gfx7", "gfx7.zpk"]);
    expect(vehicleSpriteCandidates(graphic("tank.blo", "a.zpk"), null, null, "/g")).toEqual({ archives: ["/g/tank.blo", "/g/zones/tank.blo"], entries: ["a.zpk"] });
  });

  it("a vehicle archive \"None\" has no sprite, so the character shows", async () => {
    expect(vehicleSpriteCandidates(graphic("None", "x"), "/z", null, "/g")).toEqual({ archives: [], entries: [] });
    const extract = vi.fn();
    const cache = new VehicleSpriteCache({ extract, warn: () => {} });
    expect(await cache.load(graphic("none", "x"), "/z", null, "/g")).toBeNull();
    expect(extract).not.toHaveBeenCalled();
  });

  it("caches a failed look-up once, with one warning", async () => {
    const extract = vi.fn().mockRejectedValue(new Error("missing"));
    const warn = vi.fn();
    const cache = new VehicleSpriteCache({ extract, warn });
    expect(await cache.load(graphic("tank", "g1"), null, null, "/g")).toBeNull();
    expect(await cache.load(graphic("tank", "g1"), null, null, "/g")).toBeNull();
    expect(extract).toHaveBeenCalledTimes(8);
    expect(warn).toHaveBeenCalledOnce();
    expect(warn.mock.calls[0][0]).toBe("[PaletteView] Could not load ZPK for vehicle: tank/g1 (tried 8 paths)");
  });

  it("falls back to the rolling sprite for a car's missing stage sprites", () => {
    const car = { type: VehicleType.Car, spriteRoll: graphic("c", "roll"), spriteThrust: graphic("None", "") } as unknown as Vehicle;
    expect(vehicleStageGraphic(car, "walking")?.blobId).toBe("roll");
    const man = { type: VehicleType.Dependent, spriteOccupied: graphic("m", "occ"), spriteBroken: graphic("m", "dead") } as unknown as Vehicle;
    expect(vehicleStageGraphic(man, "walking")?.blobId).toBe("occ");
    expect(vehicleStageGraphic(man, "death")?.blobId).toBe("dead");
  });
});

describe("saveRecording", () => {
  const deps = () => ({ writeBinary: vi.fn().mockResolvedValue(undefined), convertToMp4: vi.fn().mockResolvedValue(undefined), remove: vi.fn().mockResolvedValue(undefined) });
  const bytes = new Uint8Array([1, 2]);

  it("writes a .webm directly", async () => {
    const d = deps();
    expect(await saveRecording(bytes, "/v/a.webm", d)).toEqual({ path: "/v/a.webm", notice: null });
    expect(d.convertToMp4).not.toHaveBeenCalled();
  });

  it("converts an .mp4 through a temporary WebM and removes it", async () => {
    const d = deps();
    expect(await saveRecording(bytes, "/v/a.mp4", d)).toEqual({ path: "/v/a.mp4", notice: null });
    expect(d.writeBinary).toHaveBeenCalledWith("/v/a_tmp.webm", bytes);
    expect(d.convertToMp4).toHaveBeenCalledWith("/v/a_tmp.webm", "/v/a.mp4");
    expect(d.remove).toHaveBeenCalledWith("/v/a_tmp.webm");
  });

  it("saves a .webm and says so when there is no ffmpeg for MP4", async () => {
    const d = deps();
    d.convertToMp4.mockRejectedValue("ffmpeg not found");
    const saved = await saveRecording(bytes, "/v/a.mp4", d);
    expect(saved.path).toBe("/v/a.webm");
    expect(saved.notice).toBe("Saved as .webm instead (ffmpeg required for MP4). ffmpeg not found");
    expect(d.writeBinary).toHaveBeenLastCalledWith("/v/a.webm", bytes);
  });
});
