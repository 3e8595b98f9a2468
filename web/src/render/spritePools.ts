// Pre-created sprites for the game canvas, so drawing a frame creates no display objects.
import { Container, Graphics, Sprite, Texture } from "pixi.js";

export const POOL_SIZES = {
  projectiles: 4096,
  projectileShadows: 4096,
  trails: 5000,
  explosions: 256,
  warpFlashes: 8,
  muzzleFires: 256,
  floors: 120,
} as const;

export const OVERLAY_DRAWINGS = [
  "fog", "fogSoft", "lioRegions", "lioInteract", "lioFlagCarry", "flagDropTimer", "waypoints", "hitbox-debug",
  "physicsOverlay", "visionOverlay", "visionLabels",
] as const;

/** A fixed set of hidden sprites in one layer; `begin` hides last frame's, `take` shows the next. */
export class SpritePool {
  readonly sprites: Sprite[] = [];
  used = 0;

  constructor(readonly layer: Container, count: number, label: string) {
    for (let i = 0; i < count; i++) {
      const s = new Sprite(Texture.EMPTY);
      s.visible = false;
      s.anchor.set(0.5);
      s.label = label;
      this.sprites.push(s);
    }
    if (count > 0) layer.addChild(...this.sprites);
  }

  begin(): void {
    for (let i = 0; i < this.used; i++) this.sprites[i].visible = false;
    this.used = 0;
  }

  /** The next free sprite, shown; null when the pool is used up. */
  take(): Sprite | null {
    if (this.used >= this.sprites.length) return null;
    const s = this.sprites[this.used++];
    s.visible = true;
    return s;
  }
}

export interface GamePools {
  projectiles: SpritePool;
  projectileShadows: SpritePool;
  trails: SpritePool;
  explosions: SpritePool;
  warpFlashes: SpritePool;
  muzzleFires: SpritePool;
  floors: SpritePool;
  overlays: Record<(typeof OVERLAY_DRAWINGS)[number], Graphics>;
}

export interface PoolLayers {
  floor: Container;
  shadows: Container;
  trails: Container;
  projectiles: Container;
  explosions: Container;
  overlay: Container;
}

export function createPools(l: PoolLayers): GamePools {
  const overlays = {} as GamePools["overlays"];
  for (const name of OVERLAY_DRAWINGS) {
    const g = new Graphics();
    g.label = name;
    l.overlay.addChild(g);
    overlays[name] = g;
  }
  return {
    projectiles: new SpritePool(l.projectiles, POOL_SIZES.projectiles, "projectile"),
    projectileShadows: new SpritePool(l.shadows, POOL_SIZES.projectileShadows, "projectile-shadow"),
    trails: new SpritePool(l.trails, POOL_SIZES.trails, "trail"),
    explosions: new SpritePool(l.explosions, POOL_SIZES.explosions, "explosion"),
    warpFlashes: new SpritePool(l.explosions, POOL_SIZES.warpFlashes, "warp-flash"),
    muzzleFires: new SpritePool(l.explosions, POOL_SIZES.muzzleFires, "muzzle-fire"),
    floors: new SpritePool(l.floor, POOL_SIZES.floors, "floor"),
    overlays,
  };
}
