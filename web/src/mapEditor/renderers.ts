// The three map renderers inside the canvas: floor tiles, object sprites and lights. Each keeps
// one display item per model item and updates it in place when the model changes.
import { CanvasSource, Container, Graphics, ImageSource, Texture, TilingSprite, Sprite } from "pixi.js";
import { createHsvFilter, HsvSpriteFilter } from "../render/hd/hsvSpriteFilter";
import { ambientLayer, AMBIENT_COLOR, baseOpacity, floorTileOffset, hsvFilterSettings, lightInView, lightIntensity, lightRings, objectDepth, parseLightColor, textureVariant } from "./drawRules";
import { bakeEdgeTintAsync, bakeKey, hasEnabledEdge, type EdgeBakeParams } from "./edgeTintBake";
import { boxContains, footprint, physicsPolygon, worldOpaqueBox, type Box } from "./geometry";
import { FLOOR_TILE_SIZE, type EditorObject, type FloorTile } from "./model";
import type { Point } from "./placement";
import type { TextureManager } from "./textureManager";

type Textures = TextureManager<Texture>;

export interface ViewRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// ---- floor ---------------------------------------------------------------------------------

interface TileItem {
  sprite: TilingSprite;
  textureId: string;
}

export function createFloorRenderer(layer: Container, textures: Textures) {
  const items = new Map<string, TileItem>();
  return {
    sync(tiles: readonly FloorTile[], view: ViewRect | null) {
      const seen = new Set<string>();
      for (const tile of tiles) {
        seen.add(tile.id);
        const texture = textures.getTexture(tile.textureId);
        let item = items.get(tile.id);
        if (!item) {
          if (!texture) continue;
          const sprite = new TilingSprite({ texture, width: FLOOR_TILE_SIZE, height: FLOOR_TILE_SIZE });
          sprite.anchor.set(0.5);
          sprite.zIndex = 0;
          layer.addChild(sprite);
          item = { sprite, textureId: tile.textureId };
          items.set(tile.id, item);
        } else if (texture && item.sprite.texture !== texture) {
          item.sprite.texture = texture;
          item.textureId = tile.textureId;
        }
        const s = item.sprite;
        s.position.set(tile.x, tile.y);
        s.rotation = tile.rotation ?? 0;
        const offset = floorTileOffset(tile.x, tile.y, s.texture.width, s.texture.height);
        s.tilePosition.set(offset.x, offset.y);
        s.visible = !view || (tile.x + 128 >= view.x && tile.x - 128 <= view.x + view.width && tile.y + 128 >= view.y && tile.y - 128 <= view.y + view.height);
      }
      for (const [id, item] of items) {
        if (seen.has(id)) continue;
        item.sprite.destroy();
        items.delete(id);
      }
    },
    count: () => items.size,
    destroy() {
      for (const item of items.values()) item.sprite.destroy();
      items.clear();
    },
  };
}

// ---- objects -------------------------------------------------------------------------------

interface ObjectItem {
  sprite: Sprite;
  object: EditorObject;
  texture: Texture | null;
  depthKey: string;
  filter: HsvSpriteFilter | null;
  bakedKey: string | null;
  baking: boolean;
}

export function createObjectRenderer(layer: Container, textures: Textures) {
  const items = new Map<string, ObjectItem>();
  const bakes = new Map<string, Texture>();
  // Own copies of shared textures for objects with "Nearest Filter" or "No Mipmaps"; they share
  // the image with the original and live as long as the renderer.
  const variants = new Map<Texture, Map<string, Texture>>();
  let assetScale = 1;

  function drawnTexture(item: ObjectItem): Texture {
    const base = item.texture;
    if (!base) return Texture.EMPTY;
    const variant = textureVariant(item.object);
    const resource = base.source.resource as unknown;
    if (!variant || !resource) return base;
    let byKey = variants.get(base);
    if (!byKey) variants.set(base, (byKey = new Map()));
    let texture = byKey.get(variant.key);
    if (!texture) {
      const options = { autoGenerateMipmaps: variant.mipmaps, scaleMode: variant.nearest ? ("nearest" as const) : ("linear" as const) };
      const source = resource instanceof HTMLCanvasElement ? new CanvasSource({ ...options, resource }) : new ImageSource({ ...options, resource: resource as HTMLImageElement });
      texture = new Texture({ source });
      byKey.set(variant.key, texture);
    }
    return texture;
  }

  function setTexture(item: ObjectItem, texture: Texture | null) {
    if (item.texture === texture) return;
    if (item.texture) textures.release(item.texture);
    if (texture) textures.retain(texture);
    item.texture = texture;
  }

  function applyColour(item: ObjectItem) {
    const o = item.object;
    if (hasEnabledEdge(o.edgeHSV)) return startBake(item);
    if (item.bakedKey) {
      item.bakedKey = null;
      item.sprite.texture = drawnTexture(item);
    }
    const settings = hsvFilterSettings(o);
    if (!settings) {
      if (item.filter) {
        item.sprite.filters = [];
        item.filter = null;
      }
      return;
    }
    if (item.filter) {
      item.filter.hue = settings.hue;
      item.filter.saturation = settings.saturation;
      item.filter.value = settings.value;
      return;
    }
    item.filter = createHsvFilter(settings.hue, settings.saturation, settings.value);
    item.sprite.filters = item.filter ? [item.filter] : [];
  }

  function startBake(item: ObjectItem) {
    const o = item.object;
    const params: EdgeBakeParams = { hue: o.hue ?? 0, saturation: o.saturation ?? 1, value: o.value ?? 1, rotation: o.rotation ?? 0, flipX: !!o.flipX, flipY: !!o.flipY, edges: o.edgeHSV ?? {} };
    const key = bakeKey(o.assetId, params);
    if (item.bakedKey === key || item.baking) return;
    const cached = bakes.get(key);
    const show = (texture: Texture) => {
      item.bakedKey = key;
      item.sprite.texture = texture;
      if (item.filter) {
        item.sprite.filters = [];
        item.filter = null;
      }
    };
    if (cached) return show(cached);
    const pixels = textures.extractImageData(o.assetId);
    if (!pixels) return;
    item.baking = true;
    void bakeEdgeTintAsync(pixels.data, pixels.width, pixels.height, params).then((data) => {
      item.baking = false;
      const canvas = document.createElement("canvas");
      canvas.width = pixels.width;
      canvas.height = pixels.height;
      canvas.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(data), pixels.width, pixels.height), 0, 0);
      const texture = Texture.from(canvas);
      bakes.set(key, texture);
      if (items.get(o.id) === item && hasEnabledEdge(item.object.edgeHSV)) show(texture);
    });
  }

  function update(item: ObjectItem, o: EditorObject) {
    const previous = item.object;
    item.object = o;
    setTexture(item, textures.getTexture(o.assetId) ?? null);
    const s = item.sprite;
    if (!item.bakedKey) s.texture = drawnTexture(item);
    const scale = (o.scale ?? 1) * assetScale;
    s.position.set(o.x, o.y);
    s.rotation = o.rotation ?? 0;
    s.scale.set(scale * (o.scaleX ?? 1) * (o.flipX ? -1 : 1), scale * (o.scaleY ?? 1) * (o.flipY ? -1 : 1));
    s.alpha = baseOpacity(o);
    const height = item.texture?.height ?? 0;
    const depthKey = `${o.y}|${o.drawOrder ?? 0}|${o.sortingLayer ?? ""}|${height}|${o.scale}|${o.scaleY}|${assetScale}`;
    if (depthKey !== item.depthKey) {
      item.depthKey = depthKey;
      s.zIndex = objectDepth(o, height, assetScale);
    }
    if (previous !== o || item.filter === null) applyColour(item);
  }

  const renderer = {
    sync(objects: readonly EditorObject[]) {
      const seen = new Set<string>();
      for (const o of objects) {
        seen.add(o.id);
        let item = items.get(o.id);
        if (!item) {
          const sprite = new Sprite(Texture.EMPTY);
          sprite.anchor.set(0.5);
          layer.addChild(sprite);
          item = { sprite, object: o, texture: null, depthKey: "", filter: null, bakedKey: null, baking: false };
          items.set(o.id, item);
          update(item, o);
          applyColour(item);
        } else if (item.object !== o || !item.texture) update(item, o);
      }
      for (const id of [...items.keys()]) if (!seen.has(id)) renderer.remove(id);
    },
    remove(id: string) {
      const item = items.get(id);
      if (!item) return;
      if (item.texture) textures.release(item.texture);
      item.sprite.destroy();
      items.delete(id);
    },
    /** Moves a sprite without touching the model (live drags). */
    moveSprite(id: string, x: number, y: number) {
      items.get(id)?.sprite.position.set(x, y);
    },
    setAssetScale(scale: number) {
      assetScale = scale;
      for (const item of items.values()) update(item, item.object);
    },
    assetScale: () => assetScale,
    /** The object's opaque box in the world (else its full rectangle). */
    boundsOf(id: string): Box | null {
      const item = items.get(id);
      if (!item) return null;
      const width = item.texture?.width ?? 0;
      const height = item.texture?.height ?? 0;
      const o = { ...item.object, x: item.sprite.x, y: item.sprite.y };
      return worldOpaqueBox(o, width, height, textures.getOpaqueBounds(o.assetId), assetScale);
    },
    footprintOf(id: string, fraction = 0.5): Box | null {
      const box = renderer.boundsOf(id);
      return box ? footprint(box, items.get(id)!.object, fraction) : null;
    },
    polygonOf(id: string, fraction = 0.5): Point[] | null {
      const box = renderer.footprintOf(id, fraction);
      const o = items.get(id)?.object;
      return box && o ? physicsPolygon(box, o.physicsShape, o.physicsRotation ?? 0) : null;
    },
    /** Sprites in descending depth; the first whose box holds the point. */
    hitTest(x: number, y: number): string | null {
      const sorted = [...items.values()].sort((a, b) => b.sprite.zIndex - a.sprite.zIndex);
      for (const item of sorted) {
        const box = renderer.boundsOf(item.object.id);
        if (box && boxContains(box, x, y)) return item.object.id;
      }
      return null;
    },
    setOpacity(id: string, alpha: number) {
      const item = items.get(id);
      if (item) item.sprite.alpha = alpha;
    },
    /** Repair: every sprite visible at its base opacity. */
    showAll() {
      for (const item of items.values()) {
        item.sprite.visible = true;
        item.sprite.alpha = baseOpacity(item.object);
      }
    },
    /** Repair: every sprite takes its texture from the manager again. */
    reloadTextures() {
      for (const item of items.values()) {
        item.bakedKey = null;
        item.texture = null;
        update(item, item.object);
      }
    },
    count: () => items.size,
    destroy() {
      for (const id of [...items.keys()]) renderer.remove(id);
      for (const t of bakes.values()) t.destroy(true);
      bakes.clear();
      for (const byKey of variants.values()) for (const t of byKey.values()) t.destroy(true);
      variants.clear();
    },
  };
  return renderer;
}

// ---- lights --------------------------------------------------------------------------------

export interface LightingInput {
  enabled: boolean;
  ambientIntensity: number;
  showGizmos: boolean;
  editMode: boolean;
  zoom: number;
  cameraX: number;
  cameraY: number;
  view: ViewRect;
}

const TIME_WRAP = 10_000;

export function createLightingRenderer(layer: Container) {
  const ambient = new Graphics();
  const lights = new Graphics();
  lights.blendMode = "add";
  const gizmos = new Graphics();
  layer.addChild(ambient, lights, gizmos);
  let time = 0;
  return {
    draw(objects: readonly EditorObject[], input: LightingInput, dtSeconds: number) {
      time = (time + dtSeconds) % TIME_WRAP;
      layer.visible = input.enabled;
      ambient.clear();
      lights.clear();
      gizmos.clear();
      if (!input.enabled) return;
      const a = ambientLayer(input.zoom, input.ambientIntensity);
      ambient.rect(input.cameraX - a.side / 2, input.cameraY - a.side / 2, a.side, a.side).fill({ color: AMBIENT_COLOR, alpha: a.alpha });
      for (const o of objects) {
        const light = o.light;
        if (!light?.enabled) continue;
        const x = o.x + light.offsetX;
        const y = o.y + light.offsetY;
        if (!lightInView(x, y, light.radius, input.view)) continue;
        const color = parseLightColor(light.color);
        const intensity = lightIntensity(light, time);
        for (const ring of lightRings(light, intensity)) {
          if (ring.shape === "disc") lights.circle(x, y, ring.radius).fill({ color, alpha: ring.alpha });
          else if (ring.shape === "sector")
            lights.moveTo(x, y).arc(x, y, ring.radius, ring.startAngle!, ring.endAngle!).lineTo(x, y).fill({ color, alpha: ring.alpha });
          else lights.roundRect(x - ring.width! / 2, y - ring.height! / 2, ring.width!, ring.height!, ring.cornerRadius!).fill({ color, alpha: ring.alpha });
        }
        if (input.editMode && input.showGizmos) {
          gizmos.circle(x, y, 15).fill({ color }).stroke({ color: 0xffffff, width: 2 });
          gizmos.circle(x, y, light.radius).stroke({ color, width: 2, alpha: 0.3 });
          if (light.type === "spot") {
            const angle = light.angle ?? 0;
            const cone = light.coneAngle ?? Math.PI / 4;
            gizmos.moveTo(x, y).lineTo(x + Math.cos(angle) * light.radius * 0.3, y + Math.sin(angle) * light.radius * 0.3).stroke({ color: 0xffff00, width: 2 });
            for (const edge of [angle - cone / 2, angle + cone / 2])
              gizmos.moveTo(x, y).lineTo(x + Math.cos(edge) * light.radius * 0.5, y + Math.sin(edge) * light.radius * 0.5).stroke({ color: 0xffff00, width: 1 });
          }
        }
      }
    },
    destroy() {
      ambient.destroy();
      lights.destroy();
      gizmos.destroy();
    },
  };
}
