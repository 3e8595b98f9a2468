// A spectator camera slot's picture: the world container drawn once more from the slot's own
// camera into an off-screen texture, then copied onto the slot window's canvas. Only what the
// frame's world holds is drawn (the scene keeps sprites for the main view's surroundings).
import { RenderTexture } from "pixi.js";
import type { GameRenderer } from "./gameRenderer";

export interface SlotCamera {
  x: number;
  y: number;
  zoom: number;
}

/** Where the world container goes so that the camera's point is the picture's centre. */
export const slotTransform = (cam: SlotCamera, width: number, height: number) => ({
  x: Math.round(width / 2 - cam.x * cam.zoom),
  y: Math.round(height / 2 - cam.y * cam.zoom),
  scale: cam.zoom,
});

export function createSlotPictures(r: GameRenderer) {
  const textures = new Map<HTMLCanvasElement, RenderTexture>();
  return {
    draw(cam: SlotCamera, canvas: HTMLCanvasElement): void {
      const width = Math.max(1, canvas.width);
      const height = Math.max(1, canvas.height);
      let rt = textures.get(canvas);
      if (!rt) textures.set(canvas, (rt = RenderTexture.create({ width, height })));
      else if (rt.width !== width || rt.height !== height) rt.resize(width, height);
      const world = r.world;
      const saved = { x: world.position.x, y: world.position.y, scale: world.scale.x };
      const t = slotTransform(cam, width, height);
      world.position.set(t.x, t.y);
      world.scale.set(t.scale);
      try {
        r.app.renderer.render({ container: world, target: rt, clear: true });
      } finally {
        world.position.set(saved.x, saved.y);
        world.scale.set(saved.scale);
      }
      const picture = r.app.renderer.extract.canvas(rt) as HTMLCanvasElement;
      const ctx = canvas.getContext("2d");
      if (!ctx) return;
      ctx.fillStyle = "#000";
      ctx.fillRect(0, 0, width, height);
      ctx.drawImage(picture, 0, 0, width, height);
    },
    forget(canvas: HTMLCanvasElement): void {
      textures.get(canvas)?.destroy(true);
      textures.delete(canvas);
    },
    destroy(): void {
      for (const rt of textures.values()) rt.destroy(true);
      textures.clear();
    },
  };
}

export type SlotPictures = ReturnType<typeof createSlotPictures>;
