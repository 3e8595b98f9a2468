import { describe, expect, it } from "vitest";
import { defaultZpkHeader, ZPKParser } from "../../formats/zpk";
import { SPRITE_ANIMATION_START } from "./playerSprite";
import { explosionFrame, loadPlaySprites, playerFrame, spriteFolders } from "./playSprites";

/** A sprite of rows × columns 4-px frames, each filled with its own frame number. */
function spriteBytes(rows: number, columns: number, animationTime = 40): Uint8Array {
  const palette = new Uint32Array(256).map((_, i) => i * 0x010101);
  const frames = Array.from({ length: rows * columns }, (_, i) => ({ x: 0, y: 0, width: 4, height: 4, pixels: new Uint8Array(16).fill(i + 1) }));
  return ZPKParser.serialize({
    version: 5,
    header: { ...defaultZpkHeader(), width: 4, height: 4, rowCount: rows, columnCount: columns, frameCount: frames.length, animationTime },
    palette,
    userData: new Uint8Array(),
    frames,
  });
}

describe("play sprites", () => {
  it.each([
    ["bundled archives", { bundledManBloPath: "/a/legacyblo/man.blo", morvaskInstallPath: "/game", bundledWeaponsBloPath: "C:\\w\\Weapons.blo" }, "/lib", { player: "/a/legacyblo", projectiles: "C:\\w" }],
    ["the install and library folders", { bundledManBloPath: "", morvaskInstallPath: "/game/", bundledWeaponsBloPath: "" }, "/lib/", { player: "/game", projectiles: "/lib" }],
    ["nothing known", { bundledManBloPath: "", morvaskInstallPath: "", bundledWeaponsBloPath: "" }, null, { player: "", projectiles: "" }],
  ])("folders from %s", (_name, settings, library, expected) => {
    expect(spriteFolders(settings, library)).toEqual(expected);
  });

  it("loads each sprite from its archive, and one that fails stays null with a warning", async () => {
    const asked: string[] = [];
    const warnings: string[] = [];
    const sprites = await loadPlaySprites(
      { player: "/game", projectiles: "/weapons" },
      async (blo, entry) => {
        asked.push(`${blo}|${entry}`);
        if (entry === "LightTracerA.zpk") throw new Error("Failed to extract 'LightTracerA.zpk' from '/weapons/hctracers.blo'");
        if (entry === "gfx00202.zpk") return new Uint8Array([1, 2, 3]);
        return spriteBytes(entry === "gfx00000.zpk" ? 8 : 2, 3);
      },
      (text) => warnings.push(text),
    );
    expect(asked.sort()).toEqual(["/game/man.blo|gfx00000.zpk", "/game/man.blo|gfx00001.zpk", "/weapons/Weapons.blo|gfx00202.zpk", "/weapons/hctracers.blo|LightTracerA.zpk"]);
    expect(sprites.walk?.rowCount).toBe(8);
    expect(sprites.stand?.rowCount).toBe(2);
    expect(sprites.tracer).toBeNull();
    expect(sprites.explosion).toBeNull();
    expect(warnings).toHaveLength(2);
    expect(warnings.join("\n")).toContain("LightTracerA.zpk from /weapons/hctracers.blo not loaded");
  });

  it("without a folder nothing is read and the vector shapes stay", async () => {
    const sprites = await loadPlaySprites({ player: "", projectiles: "" }, () => Promise.reject(new Error("not called")), () => undefined);
    expect(sprites).toEqual({ walk: null, stand: null, tracer: null, explosion: null });
    expect(playerFrame(sprites, SPRITE_ANIMATION_START, 0)).toBeNull();
  });

  it("picks the row from the heading over the sheet's rows and the column from the animation", async () => {
    const sprites = await loadPlaySprites({ player: "/g", projectiles: "" }, async (_b, entry) => spriteBytes(entry === "gfx00000.zpk" ? 64 : 8, 4), () => undefined);
    const walking = { walking: true, column: 2, timer: 0, reversing: false };
    // Facing up (-pi/2) is row 0; facing right (0) a quarter turn on: row 16 of 64, row 2 of 8.
    expect(playerFrame(sprites, walking, -Math.PI / 2)).toMatchObject({ sprite: sprites.walk, index: 2 });
    expect(playerFrame(sprites, walking, 0)).toMatchObject({ sprite: sprites.walk, index: 16 * 4 + 2 });
    const standing = { walking: false, column: 1, timer: 0, reversing: false };
    expect(playerFrame(sprites, standing, 0)).toMatchObject({ sprite: sprites.stand, index: 2 * 4 + 1 });
    const noStand = { ...sprites, stand: null };
    expect(playerFrame(noStand, standing, 0)).toMatchObject({ sprite: sprites.walk, index: 16 * 4 });
  });

  it("plays the explosion one frame every 20 ms, then ends", async () => {
    const sprites = await loadPlaySprites({ player: "", projectiles: "/w" }, async () => spriteBytes(1, 5), () => undefined);
    expect([0, 19, 20, 99, 100].map((ms) => explosionFrame(sprites.explosion!, ms))).toEqual([0, 0, 1, 4, null]);
  });
});
