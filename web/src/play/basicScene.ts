// What the game canvas draws until the world renderer takes over: the level's walls, the local
// vehicle, the dummies and the projectiles from their pools, and the camera transform.
import { Graphics, Sprite, type Texture } from "pixi.js";
import { cameraTransform } from "../game/camera";
import { TILE_PX, wallShape } from "../game/terrain";
import type { GameRenderer } from "../render/gameRenderer";
import type { GameWorld } from "./gameWorld";

export interface BasicScene {
  floor: Graphics;
  vehicle: Sprite;
  dummies: Graphics;
  floorReady: boolean;
}

const WALL = 0x4a4e69;
const TRI = 0x6d6f8c;
const ONE_WAY = 0x3f7f7f;
const OPEN = 0x22223b;

export function createBasicScene(r: GameRenderer, vehicleTexture: Texture): BasicScene {
  const floor = new Graphics();
  floor.label = "level-walls";
  r.layers.floor.addChild(floor);
  const vehicle = new Sprite(vehicleTexture);
  vehicle.anchor.set(0.5);
  vehicle.label = "local-vehicle";
  r.layers.vehicle.addChild(vehicle);
  const dummies = new Graphics();
  dummies.label = "dummies";
  r.layers.entities.addChild(dummies);
  return { floor, vehicle, dummies, floorReady: false };
}

/** Draws the level's tiles once; marks the floor ready. */
export function buildFloor(scene: BasicScene, w: GameWorld): void {
  const level = w.level;
  const g = scene.floor;
  g.clear();
  if (!level) return;
  g.rect(0, 0, level.width * TILE_PX, level.height * TILE_PX).fill(OPEN);
  for (let ty = 0; ty < level.height; ty++) {
    for (let tx = 0; tx < level.width; tx++) {
      const v = level.physics[ty * level.width + tx];
      if (v === 0) continue;
      const x = tx * TILE_PX;
      const y = ty * TILE_PX;
      const shape = wallShape(v);
      if (shape >= 1) {
        const c = [
          [],
          [x, y, x + 16, y, x, y + 16],
          [x, y, x + 16, y, x + 16, y + 16],
          [x, y + 16, x + 16, y + 16, x, y],
          [x + 16, y, x + 16, y + 16, x, y + 16],
        ][shape];
        g.poly(c).fill(TRI);
      } else {
        g.rect(x, y, TILE_PX, TILE_PX).fill(v >= 26 && v <= 29 ? ONE_WAY : WALL);
      }
    }
  }
  scene.floorReady = true;
}

export function drawScene(scene: BasicScene, r: GameRenderer, w: GameWorld): void {
  const p = w.player;
  scene.vehicle.position.set(p.drawX, p.drawY);
  scene.vehicle.rotation = p.body.displayAimAngle + Math.PI / 2;
  scene.vehicle.visible = p.alive;
  const g = scene.dummies;
  g.clear();
  for (const d of w.dummies.list) {
    if (!d.losVisible) continue;
    g.circle(d.body.x, d.body.y, 8).fill(d.alive ? (d.team === "player" ? 0x3fa34d : 0xc0392b) : 0x555555);
  }
  const pool = r.pools.projectiles;
  pool.begin();
  for (const proj of w.projectiles.projectiles) {
    const s = pool.take();
    if (!s) break;
    s.position.set(proj.x, proj.y - proj.z * 0.7);
    s.rotation = proj.rotation;
  }
  const view = r.app.renderer;
  const t = cameraTransform(w.camera, view.width, view.height, 1);
  r.world.position.set(t.x, t.y);
  r.world.scale.set(t.scale);
}
