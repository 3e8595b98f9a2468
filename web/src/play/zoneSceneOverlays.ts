// The zone scene's view-wide layers: the parallax starfield under the floors of the starfield
// terrains, the physics overlay of the tiles in view, and the fog over what the player cannot see.
// Each redraws only when what it shows has changed.
import { BlurFilter, Graphics } from "pixi.js";
import { VOID_TILE, visibilityMask, wallShape } from "../game/terrain";
import { physicsOverlayColour, starJitter } from "../render/world/hudRules";
import type { GameWorld } from "./gameWorld";
import type { ZoneSceneContext } from "./zoneSceneContext";
import type { ZoneGround } from "./zoneSceneGround";

type Overlays = Readonly<Record<string, unknown>>;

export interface SceneOverlays {
  drawStarfield(w: GameWorld, x0: number, y0: number, x1: number, y1: number, zoom: number): void;
  drawPhysics(w: GameWorld, ov: Overlays, x0: number, y0: number, x1: number, y1: number): void;
  drawFog(w: GameWorld, ov: Overlays, x0: number, y0: number, x1: number, y1: number): void;
}

export function createSceneOverlays(ctx: ZoneSceneContext, ground: ZoneGround): SceneOverlays {
  const { r } = ctx;
  const lvl = ctx.assets.lvl;
  const stars = new Graphics();
  stars.label = "starfield";
  r.layers.floor.addChildAt(stars, 0);
  const fog = r.pools.overlays.fog;
  const physicsG = r.pools.overlays.physicsOverlay;
  const fogBlur = new BlurFilter({ strength: 3 });
  let fogKey = "";
  let fogMask: { mask: Uint8Array; x0: number; y0: number; w: number; h: number } | null = null;
  let physicsKey = "";
  let starKey = { x: NaN, y: NaN, zoom: NaN };

  function drawStarfield(w: GameWorld, x0: number, y0: number, x1: number, y1: number, zoom: number) {
    const cfg = ctx.cfg;
    if (!cfg.starTerrains.size) return;
    const near = cfg.starfieldGapNear, far = cfg.starfieldGapFar;
    const cam = w.camera;
    if (Math.abs(cam.x - starKey.x) <= near / 4 && Math.abs(cam.y - starKey.y) <= near / 4 && Math.abs(zoom - starKey.zoom) <= 0.001) return;
    starKey = { x: cam.x, y: cam.y, zoom };
    stars.clear();
    const pad = Math.max(near, far) * 2;
    for (const [gap, factor, colour, isNear] of [[far, 5, 0x6b6b6b, false], [near, 3, 0x8c8c8c, true]] as const) {
      if (!(gap >= 8)) continue;
      const ox = cam.x * (1 - 1 / factor), oy = cam.y * (1 - 1 / factor);
      for (let j = Math.floor((y0 - oy - pad) / gap); j <= Math.floor((y1 - oy) / gap); j++)
        for (let i = Math.floor((x0 - ox - pad) / gap); i <= Math.floor((x1 - ox) / gap); i++) {
          const { dx, dy } = starJitter(i, j, gap, isNear);
          const sx = i * gap + dx + ox, sy = j * gap + dy + oy;
          const tx = Math.floor(sx / 16), ty = Math.floor(sy / 16);
          const inside = tx >= 0 && ty >= 0 && tx < lvl.width && ty < lvl.height;
          if (!cfg.starTerrains.has(inside ? ground.chunkLevel.terrainAt(tx, ty) : 0)) continue;
          stars.rect(sx, sy, 1 / zoom, 1 / zoom).fill(colour);
        }
    }
  }

  function drawPhysics(w: GameWorld, ov: Overlays, x0: number, y0: number, x1: number, y1: number) {
    const level = w.level;
    if (!ov.showPhysics || !level) {
      if (physicsKey) { physicsG.clear(); physicsKey = ""; }
      return;
    }
    const tx0 = Math.max(0, Math.floor(x0 / 16) - 2), ty0 = Math.max(0, Math.floor(y0 / 16) - 2);
    const tx1 = Math.min(level.width, Math.ceil(x1 / 16) + 2), ty1 = Math.min(level.height, Math.ceil(y1 / 16) + 2);
    const key = `${tx0 >> 3},${ty0 >> 3},${tx1 >> 3},${ty1 >> 3},${Math.floor(w.nowMs / 500)}`;
    if (key === physicsKey) return;
    physicsKey = key;
    const g = physicsG;
    g.clear();
    const at = (tx: number, ty: number) => (tx >= 0 && ty >= 0 && tx < level.width && ty < level.height ? level.physics[ty * level.width + tx] : VOID_TILE);
    for (let ty = ty0 - 8; ty < ty1 + 8; ty++)
      for (let tx = tx0 - 8; tx < tx1 + 8; tx++) {
        if (tx < 0 || ty < 0 || tx >= level.width || ty >= level.height) continue;
        const v = at(tx, ty);
        const c = physicsOverlayColour(v);
        if (!c) continue;
        const x = tx * 16, y = ty * 16;
        const shape = v <= 25 ? wallShape(v) : 0;
        if (shape >= 1) {
          const tri = [[], [x, y, x + 16, y, x, y + 16], [x, y, x + 16, y, x + 16, y + 16], [x, y + 16, x + 16, y + 16, x, y], [x + 16, y, x + 16, y + 16, x, y + 16]][shape];
          g.poly(tri).fill({ color: c, alpha: 0.45 });
        } else g.rect(x, y, 16, 16).fill({ color: c, alpha: 0.45 });
        if (at(tx + 1, ty) !== v) g.moveTo(x + 16, y).lineTo(x + 16, y + 16);
        if (at(tx, ty + 1) !== v) g.moveTo(x, y + 16).lineTo(x + 16, y + 16);
      }
    g.stroke({ color: 0xffffff, width: 1, alpha: 0.8 });
  }

  function drawFog(w: GameWorld, ov: Overlays, x0: number, y0: number, x1: number, y1: number) {
    const level = w.level;
    if (!ov.showLOS || !level?.vision || w.config.spectator || w.player.spectating) {
      if (fogKey) { fog.clear(); fogKey = ""; fogMask = null; }
      return;
    }
    const p = w.player;
    const ptx = Math.floor(p.body.x / 16), pty = Math.floor(p.body.y / 16);
    const distance = Math.max(10, Number(ov.losDistanceOverride) || 30);
    const vx0 = Math.max(0, Math.floor(x0 / 16) - 1), vy0 = Math.max(0, Math.floor(y0 / 16) - 1);
    const vx1 = Math.min(level.width, Math.ceil(x1 / 16) + 1), vy1 = Math.min(level.height, Math.ceil(y1 / 16) + 1);
    const opacity = Math.max(0, Math.min(1, Number(ov.losOpacity ?? 0.7)));
    const soft = ov.losRenderMode === "soft";
    const key = `${ptx},${pty},${p.body.direction},${vx0},${vy0},${vx1},${vy1},${opacity},${soft}`;
    if (key === fogKey) return;
    fogKey = key;
    const rect = { x0: vx0, y0: vy0, x1: vx1, y1: vy1 };
    const mask = visibilityMask(level, w.vision, p.body.x, p.body.y, distance, rect, null, 0, false, fogMask?.mask);
    fogMask = { mask, x0: vx0, y0: vy0, w: vx1 - vx0, h: vy1 - vy0 };
    fog.clear();
    for (let ty = vy0; ty < vy1; ty++) {
      let run = -1;
      for (let tx = vx0; tx <= vx1; tx++) {
        const hidden = tx < vx1 && mask[(ty - vy0) * (vx1 - vx0) + (tx - vx0)] === 0;
        if (hidden && run < 0) run = tx;
        if (!hidden && run >= 0) { fog.rect(run * 16, ty * 16, (tx - run) * 16, 16); run = -1; }
      }
    }
    fog.fill({ color: 0x000000, alpha: opacity });
    fog.filters = soft ? [fogBlur] : [];
  }

  return { drawStarfield, drawPhysics, drawFog };
}
