// Mounts the game canvas on a generated level with a generated vehicle sprite, for checking the
// canvas in a browser without a zone (see `window.__mountGameCanvasTest`).
import { createRef } from "react";
import { createRoot } from "react-dom/client";
import { emptyLevel, type SimLevel } from "../game/terrain";
import { GameCanvas } from "../views/game/GameCanvas";
import { worldOfHandle, type GameHandle } from "../play/gameHandle";
import { installMapObjects } from "../play/mapObjectOps";
import type { LioEntry } from "../formats/lio";
import { arrowVehicleSprite } from "../play/arrowSprite";

/** A walled 48 x 32 tile level with a block, a ramp of triangles and a one-way row. */
export function generatedLevel(): SimLevel {
  const width = 48;
  const height = 32;
  const level = emptyLevel(width, height);
  const set = (x: number, y: number, v: number) => (level.physics[y * width + x] = v);
  for (let x = 0; x < width; x++) {
    set(x, 0, 30);
    set(x, height - 1, 30);
  }
  for (let y = 0; y < height; y++) {
    set(0, y, 30);
    set(width - 1, y, 30);
  }
  for (let y = 6; y < 10; y++) for (let x = 30; x < 34; x++) set(x, y, 1);
  set(29, 6, 5);
  set(34, 6, 4);
  for (let x = 20; x < 26; x++) set(x, 22, 28);
  return level;
}

export interface GameCanvasTest {
  handle: GameHandle;
  position: () => { x: number; y: number; direction: number };
  /** Builds map objects from LIO entries on the mounted level. */
  installObjects: (entries: LioEntry[]) => void;
  /** Items lying on the ground (offline drops). */
  groundItems: () => { itemId: number; quantity: number }[];
  unmount: () => void;
}

/** Mounts the canvas on the generated level, with extra physics tiles ([x, y, value]) set on it. */
export function mountGameCanvasTest(host: HTMLElement, extraTiles: readonly [number, number, number][] = []): Promise<GameCanvasTest> {
  const level = generatedLevel();
  for (const [x, y, v] of extraTiles) if (x >= 0 && y >= 0 && x < level.width && y < level.height) level.physics[y * level.width + x] = v;
  const ref = createRef<GameHandle>();
  const root = createRoot(host);
  return new Promise((resolve) => {
    const onReady = () =>
      resolve({
        handle: ref.current!,
        position: () => {
          const hud = ref.current!.getHudData();
          return { x: hud.x, y: hud.y, direction: hud.direction };
        },
        installObjects: (entries) => {
          installMapObjects(worldOfHandle(ref.current!)!, entries);
        },
        groundItems: () => worldOfHandle(ref.current!)!.groundItems.map((g) => ({ itemId: g.itemId, quantity: g.quantity })),
        unmount: () => root.unmount(),
      });
    root.render(
      <GameCanvas
        ref={ref}
        level={level}
        vehicle={{ physicalRadius: 8, lowZ: 0, highZ: 64 }}
        vehicleTexture={arrowVehicleSprite()}
        playgroundMode
        spawn={{ x: 240, y: 256 }}
        onReady={onReady}
      />,
    );
  });
}
