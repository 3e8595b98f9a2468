import { describe, expect, it } from "vitest";
import { defaultEntity, SortOrder, type LvlEntity, type LvlLevel } from "../../formats/lvl";
import { EntityIndex, entityFrame, entityRef, floorRefs, lvlChunkLevel, placeEntities } from "./lvlScene";
import { ySortZ, Z_BANDS } from "./spriteBake";
import type { BakedSprite } from "./spriteTextures";

function level(more: Partial<LvlLevel> = {}): LvlLevel {
  const W = 4, H = 3;
  return {
    version: 6, width: W, height: H, offsetX: 2, offsetY: 1, physicsLow: [], physicsHigh: [], minimapPalette: [],
    terrainIds: [5, 17, 3], lightColorWhite: 0, lightColorRed: 0, lightColorGreen: 0, lightColorBlue: 0,
    tiles: Array.from({ length: W * H }, (_, i) => ({ bitsA: i === 5 ? 0x81 : i % 2 ? 2 : 0, bitsB: 0, bitsC: 0 })),
    entities: [], objects: [{ fileName: "objs.blo", id: "rock.zpk" }, { fileName: "none.blo", id: "x.zpk" }],
    floors: [{ fileName: "f.blo", id: "a.zpk" }, { fileName: "F.BLO", id: "b.zpk" }, { fileName: "", id: "c.zpk" }],
    _paletteImported: false, _paletteGenerated: false, ...more,
  };
}
const baked = (frames: number, animTime = 0, w = 10, h = 20): BakedSprite => ({
  width: w, height: h, rowCount: 1, columnCount: frames, animTime, ySortAdjust: 3, rowMeaning: 0, blitMode: 0, hasLight: false, lightBlend: false,
  frames: Array.from({ length: frames }, () => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4) })),
});
const ent = (more: Partial<LvlEntity>): LvlEntity => ({ ...defaultEntity(), ...more });

describe("the level for the chunk bake", () => {
  it("numbers floors from 1, ignores the cover bit and reads terrains modulo 16", () => {
    const lvl = level();
    const c = lvlChunkLevel(lvl);
    expect([c.floorAt(0, 0), c.floorAt(1, 0), c.floorAt(1, 1), c.floorAt(-1, 0), c.floorAt(4, 0)]).toEqual([1, 3, 2, 0, 0]);
    expect([c.terrainAt(0, 0), c.terrainAt(1, 1)]).toEqual([5, 1]);
    expect([c.offsetX, c.offsetY, c.contentWidth]).toEqual([2, 1, 4]);
    expect([...floorRefs(lvl).keys()]).toEqual([1, 2]);
  });
});

describe("placed entities", () => {
  it("bakes still floor-level entities into chunks; the rest are sprites in their depth band", () => {
    const lvl = level({
      entities: [
        ent({ x: 10, y: 20, sortOrder: SortOrder.StaticFirst }),
        ent({ x: 10, y: 20, sortOrder: SortOrder.StaticFirst, objectId: 0, animationTime: 50 }),
        ent({ x: 30, y: 40, sortOrder: SortOrder.StaticSorted, transluency: 1 }),
        ent({ x: 30, y: 40, sortOrder: SortOrder.DynamicLast }),
        ent({ x: 0, y: 0, objectId: 1 }),
      ],
    });
    const still = baked(1), anim = baked(4);
    const placed = placeEntities(lvl, (e) => {
      const ref = entityRef(lvl, e);
      return ref ? { ref, sprite: e.animationTime ? anim : still } : null;
    });
    expect(placed.map((p) => [p.inChunk, p.animated])).toEqual([[true, false], [false, true], [false, false], [false, false]]);
    expect(placed[1].z).toBe(Z_BANDS.floor + 1);
    expect(placed[2].z).toBe(ySortZ(40 + 20 + 3, 30));
    expect(placed[2].alpha).toBe(0.5);
    expect(placed[3].z).toBe(Z_BANDS.overlay + 3);
  });

  it("carries the entity's light and HSV into its sprite key", () => {
    const lvl = level();
    expect(entityRef(lvl, ent({ lightColor: 1, lightIntensity: 6, hue: 10 }))).toEqual({ archive: "objs.blo", entry: "rock.zpk", lightPermutation: 30, hsv: { h: 10, s: 0, v: 0 } });
    expect(entityRef(lvl, ent({ objectId: 7 }))).toBeNull();
  });

  it("animates through all frames over the animation time from the entity's own frame", () => {
    const p = { entity: ent({ frameIndex: 1, animationTime: 40 }), sprite: baked(4), animated: true };
    expect([0, 100, 200, 300, 400].map((t) => entityFrame(p, t))).toEqual([1, 2, 3, 0, 1]);
    expect(entityFrame({ ...p, animated: false }, 300)).toBe(1);
    expect(entityFrame({ ...p, entity: ent({ frameIndex: 9 }), animated: false }, 0)).toBe(3);
  });
});

describe("entity culling", () => {
  it("shows only entities meeting the view plus its margin, across chunk borders", () => {
    const items = [
      { x: 100, y: 100, w: 20, h: 20 },
      { x: 500, y: 100, w: 40, h: 20 },
      { x: 2000, y: 2000, w: 10, h: 10 },
      { x: 700, y: 100, w: 10, h: 10 },
    ];
    const idx = new EntityIndex(items);
    expect([...idx.visible(0, 0, 520, 300, 0)].sort()).toEqual([0, 1]);
    expect([...idx.visible(0, 0, 520, 300, 200)].sort()).toEqual([0, 1, 3]);
    expect([...idx.visible(1990, 1990, 2100, 2100, 0)]).toEqual([2]);
    expect(idx.inChunk(0, 0)).toContain(1);
    expect(idx.inChunk(1, 0)).toContain(1);
  });
});
