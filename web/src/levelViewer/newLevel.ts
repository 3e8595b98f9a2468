// A new blank level: 256 × 256 empty tiles, default physics heights, white/red/green/blue light
// colours, a zeroed minimap palette and the default floor.
import { DEFAULT_FLOOR, LVLParser, type LvlLevel } from "../formats/lvl";

export const NEW_LEVEL_NAME = "Untitled.lvl";

export function newLevel(width = 256, height = 256): LvlLevel {
  const physicsLow = new Array(32).fill(0);
  const physicsHigh = new Array(32).fill(0);
  LVLParser.setDefaultPhysics(physicsLow, physicsHigh);
  return {
    version: 6,
    width,
    height,
    offsetX: 0,
    offsetY: 0,
    physicsLow,
    physicsHigh,
    minimapPalette: new Array(512).fill(0),
    terrainIds: new Array(128).fill(0),
    lightColorWhite: 0xffffff00,
    lightColorRed: 0x0000ff00,
    lightColorGreen: 0x00ff0000,
    lightColorBlue: 0xff000000,
    tiles: Array.from({ length: width * height }, () => ({ bitsA: 0, bitsB: 0, bitsC: 0 })),
    entities: [],
    objects: [],
    floors: [{ ...DEFAULT_FLOOR }],
    _paletteImported: false,
    _paletteGenerated: false,
  };
}
