// Sprites of the world drawn through the paletted mesh: the sprite's frame as an index texture
// coloured by the palette of its team or HSV variant. Vehicle bodies own their mesh; the other sprites
// (thrust, shadow, smoke, map objects, shots, shields) keep their place on a plain sprite that a mesh
// mirrors at the end of the frame. Used when the renderer is WebGL or WebGPU and a self-test draw reads
// back right; otherwise (or for a sprite that cannot be drawn so) the CPU bake draws. "[PalettedMesh]"
// lines say which path the scene took.
import { RendererType, type Container, type Sprite } from "pixi.js";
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
  /**
   * Draws frame `frame` of `ref` in place of the plain sprite `s` (which stops rendering) through a
   * mesh that takes its place, alpha, tint and order at the end of the frame; false (and `s` renders
   * again) when the CPU bake must draw it.
   */
  mirror(s: Sprite, ref: SpriteRef, frame: number): boolean;
  /** Places this frame's mirrors over their sprites and hides the rest; returns how many show. */
  endFrame(): number;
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

  /** The parsed sprite of `ref` when it can be drawn paletted. */
  function drawable(ref: SpriteRef) {
    if (!active) return null;
    const parsed = sprites.parsedSprite(ref.archive, ref.entry);
    if (!parsed || !palettable(parsed) || failed.has(bakedKey(ref))) return null;
    // the palette texture's light band is white; a coloured light permutation keeps the CPU bake's colours
    if (parsed.header.lightCount > 0 && (ref.lightPermutation ?? 0) !== 0) return null;
    return parsed;
  }

  function fail(ref: SpriteRef, err: unknown) {
    failed.add(bakedKey(ref));
    log(`[PalettedMesh] ${ref.archive}::${ref.entry} falls back to the CPU bake: ${err instanceof Error ? err.message : String(err)}`);
  }

  function draw(v: PalettedBody, layer: Container, ref: SpriteRef, frame: number, team: TeamColours | null, x: number, y: number, rotation: number, z: number): boolean {
    const parsed = drawable(ref);
    const key = bakedKey(ref);
    if (!parsed) return false;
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
      fail(ref, err);
      return false;
    }
  }

  const mirrors = new Map<Sprite, { mesh: PalettedMesh; width: number; height: number; used: boolean }>();
  function mirror(s: Sprite, ref: SpriteRef, frame: number): boolean {
    const parsed = drawable(ref);
    const layer = s.parent;
    if (!parsed || !layer) {
      s.renderable = true;
      return false;
    }
    try {
      let m = mirrors.get(s);
      if (!m) {
        const mesh = new PalettedMesh();
        mesh.label = `${s.label}-paletted`;
        layer.addChild(mesh);
        mirrors.set(s, (m = { mesh, width: 0, height: 0, used: false }));
      }
      const key = bakedKey(ref);
      m.mesh.setIndexTexture(textures.frame(parsed, frame)).setPalette(textures.palette(key, parsed, () => ({ hsv: ref.hsv })));
      m.width = parsed.header.width;
      m.height = parsed.header.height;
      m.used = true;
      s.renderable = false;
      return true;
    } catch (err) {
      fail(ref, err);
      s.renderable = true;
      return false;
    }
  }

  function endFrame(): number {
    let shown = 0;
    for (const [s, m] of mirrors) {
      if (s.destroyed) {
        m.mesh.destroy();
        mirrors.delete(s);
        continue;
      }
      const mesh = m.mesh;
      mesh.visible = m.used && s.visible;
      m.used = false;
      if (!mesh.visible) continue;
      if (mesh.parent !== s.parent) s.parent?.addChild(mesh);
      // the mesh is centred on its position; the sprite may hang from another anchor
      const w = m.width * s.scale.x, h = m.height * s.scale.y;
      const ox = (0.5 - s.anchor.x) * w, oy = (0.5 - s.anchor.y) * h;
      const c = Math.cos(s.rotation), sn = Math.sin(s.rotation);
      mesh.position.set(s.position.x + ox * c - oy * sn, s.position.y + ox * sn + oy * c);
      mesh.rotation = s.rotation;
      mesh.scale.set(w, h);
      mesh.blendMode = s.blendMode;
      mesh.zIndex = s.zIndex;
      mesh.alpha = s.alpha;
      mesh.setTintHex(s.tint);
      shown++;
    }
    return shown;
  }

  return {
    get active() { return active; },
    draw,
    hide(v) {
      if (v.mesh) v.mesh.visible = false;
    },
    mirror,
    endFrame,
    destroy() {
      for (const m of mirrors.values()) m.mesh.destroy();
      mirrors.clear();
      textures.destroy();
    },
  };
}
