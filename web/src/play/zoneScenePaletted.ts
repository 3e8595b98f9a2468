// Vehicle bodies drawn through the paletted mesh: the sprite's frame as an index texture coloured by
// the palette of its team or HSV variant. Used when the renderer is WebGL or WebGPU and a self-test
// draw reads back right; otherwise (or for a sprite that cannot be drawn so) the body keeps the CPU
// bake. "[PalettedMesh]" lines say which path the scene took.
import { RendererType, type Container } from "pixi.js";
import { PalettedMesh } from "../render/gpu/palettedMesh";
import { palettable, palettedSelfTest, PalettedSpriteTextures } from "../render/world/palettedSprites";
import { teamPaletteOverride, type TeamColours } from "../render/world/spriteTextures";
import { bakedKey, type SpriteRef, type ZoneSprites } from "../render/world/zoneSprites";
import type { ZoneSceneContext } from "./zoneSceneContext";

export interface PalettedBody { mesh: PalettedMesh | null }

export interface ScenePaletted {
  /** Whether bodies are drawn through the paletted mesh (sprites must then be kept parsed). */
  readonly active: boolean;
  /**
   * Draws a body frame through the mesh of `v` (made in `layer` on first use); false when this
   * sprite needs the CPU bake.
   */
  draw(v: PalettedBody, layer: Container, ref: SpriteRef, frame: number, team: TeamColours | null, x: number, y: number, rotation: number, z: number): boolean;
  /** Hides the mesh of `v` for this frame. */
  hide(v: PalettedBody): void;
  destroy(): void;
}

export function createScenePaletted(ctx: ZoneSceneContext, sprites: ZoneSprites, log: (line: string) => void = (l) => console.log(l)): ScenePaletted {
  const renderer = ctx.r.app.renderer;
  const gpu = renderer.type === RendererType.WEBGL || renderer.type === RendererType.WEBGPU;
  let active = false;
  if (!gpu) {
    log("[PalettedMesh] no GPU renderer; sprites use the CPU bake");
  } else {
    const failure = palettedSelfTest(renderer);
    active = failure === null;
    log(active ? `[PalettedMesh] sprites drawn through the palette shader (${renderer.name})` : `[PalettedMesh] self-test failed (${failure}); sprites use the CPU bake`);
  }
  const textures = new PalettedSpriteTextures();
  const failed = new Set<string>();

  function draw(v: PalettedBody, layer: Container, ref: SpriteRef, frame: number, team: TeamColours | null, x: number, y: number, rotation: number, z: number): boolean {
    if (!active) return false;
    const parsed = sprites.parsedSprite(ref.archive, ref.entry);
    const key = bakedKey(ref);
    if (!parsed || !palettable(parsed) || failed.has(key)) return false;
    try {
      if (!v.mesh) {
        v.mesh = new PalettedMesh();
        layer.addChild(v.mesh);
      }
      const paletteKey = team ? `${key}|team${team.join(",")}` : key;
      const m = v.mesh
        .setIndexTexture(textures.frame(parsed, frame))
        .setPalette(textures.palette(paletteKey, parsed, () => ({ override: team ? teamPaletteOverride(parsed.palette, team) : null, hsv: ref.hsv })))
        .setSize(parsed.header.width, parsed.header.height);
      m.position.set(x, y);
      m.rotation = rotation;
      m.zIndex = z;
      m.visible = true;
      return true;
    } catch (err) {
      failed.add(key);
      log(`[PalettedMesh] ${ref.archive}::${ref.entry} falls back to the CPU bake: ${err instanceof Error ? err.message : String(err)}`);
      return false;
    }
  }

  return {
    get active() { return active; },
    draw,
    hide(v) {
      if (v.mesh) v.mesh.visible = false;
    },
    destroy() {
      textures.destroy();
    },
  };
}
