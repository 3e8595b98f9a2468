// The map editor's records and shared tables: placed objects, floor tiles, turrets, per-asset
// defaults, and the constant tables the panels and renderers share. Plain data, no behaviour.

export type SortingLayer =
  | "static-first"
  | "static-sorted"
  | "static-last"
  | "dynamic-first"
  | "dynamic-sorted"
  | "dynamic-last";

export type LightType = "point" | "spot" | "area";
export type LightPattern = "steady" | "flicker" | "pulse" | "strobe" | (string & {});

export interface LightSource {
  enabled: boolean;
  type: LightType;
  offsetX: number;
  offsetY: number;
  intensity: number;
  radius: number;
  falloff: number;
  color: string;
  angle?: number;
  coneAngle?: number;
  coneEdgeSoftness?: number;
  areaWidth?: number;
  areaHeight?: number;
  pattern: LightPattern;
  patternSpeed?: number;
  patternIntensity?: number;
}

export interface WarpDestination {
  type: "object" | "area";
  objectId?: string;
  x?: number;
  y?: number;
  radius?: number;
  shape?: "circle" | "square";
  width?: number;
  height?: number;
}

export interface WarpConfig {
  enabled: boolean;
  destination?: WarpDestination;
  cooldown: number;
  triggerRadius: number;
  exitVelocityMultiplier?: number;
}

export interface EdgeTint {
  enabled: boolean;
  percentage: number;
  hue: number;
  saturation: number;
  value: number;
}

export type EdgeName = "north" | "south" | "east" | "west";
export type EdgeTints = Partial<Record<EdgeName, EdgeTint>>;

/** Cut corners of the collision box. */
export interface PhysicsShape {
  nw?: boolean;
  ne?: boolean;
  se?: boolean;
  sw?: boolean;
}

export interface EditorObject {
  id: string;
  assetId: string;
  x: number;
  y: number;
  rotation: number;
  scale: number;
  scaleX?: number;
  scaleY?: number;
  flipX?: boolean;
  flipY?: boolean;
  hue?: number;
  saturation?: number;
  value?: number;
  opacity?: number;
  drawOrder?: number;
  sortingLayer?: SortingLayer;
  physicsEnabled?: boolean;
  physicsHeightLevel?: number;
  physicsScaleX?: number;
  physicsScaleY?: number;
  physicsOffsetX?: number;
  physicsOffsetY?: number;
  physicsRotation?: number;
  physicsShape?: PhysicsShape;
  light?: LightSource;
  warp?: WarpConfig;
  edgeHSV?: EdgeTints;
  useNearestFiltering?: boolean;
  disableMipmaps?: boolean;
}

export interface FloorTile {
  id: string;
  textureId: string;
  x: number;
  y: number;
  rotation?: number;
  scale?: number;
}

export type TurretType = "machinegun" | "rocket";

export interface Turret {
  id: string;
  x: number;
  y: number;
  rotation: number;
  range: number;
  physicsEnabled: boolean;
  turretType: TurretType;
}

export type Direction = "n" | "ne" | "e" | "se" | "s" | "sw" | "w" | "nw";

/** A connected asset: placed next to the source in one direction. */
export interface Connection {
  assetId: string;
  offsetX: number;
  offsetY: number;
  rotation?: number;
  scale?: number;
  scaleX?: number;
  scaleY?: number;
  flipX?: boolean;
  flipY?: boolean;
}

export type SnapEdge = "center" | "left" | "right" | "top" | "bottom";

export interface AssetDefaults {
  rotation?: number;
  scale?: number;
  scaleX?: number;
  scaleY?: number;
  flipX?: boolean;
  flipY?: boolean;
  hue?: number;
  saturation?: number;
  value?: number;
  opacity?: number;
  drawOrder?: number;
  physicsEnabled?: boolean;
  physicsHeightLevel?: number;
  physicsScaleX?: number;
  physicsScaleY?: number;
  physicsOffsetX?: number;
  physicsOffsetY?: number;
  sortingLayer?: SortingLayer;
  light?: LightSource;
  snapEdge?: SnapEdge;
  connections?: Partial<Record<Direction, Connection[]>>;
}

/** Opaque box of a texture: pixels with alpha above 10, centre offset from the image centre. */
export interface OpaqueBounds {
  x: number;
  y: number;
  width: number;
  height: number;
  centerOffsetX: number;
  centerOffsetY: number;
}

/** One texture in the asset lists. */
export interface AssetRecord {
  id: string;
  name: string;
  url: string;
  thumbnail: string;
  width: number;
  height: number;
  opaqueBounds?: OpaqueBounds;
  imageData?: ImageDataLike;
  tempPath?: string;
}

export interface ImageDataLike {
  width: number;
  height: number;
  data: Uint8ClampedArray | Uint8Array;
}

export interface VehicleProperties {
  forwardThrust: number;
  backwardThrust: number;
  strafeThrust: number;
  maxForwardSpeed: number;
  maxBackwardSpeed: number;
  maxStrafeSpeed: number;
  turnSpeed: number;
  rotationAccel: number;
  friction: number;
  radius: number;
  height: number;
  barrelHeight: number;
}

// ---- tables ------------------------------------------------------------------------------

export const DEFAULT_LIGHT: Readonly<LightSource> = {
  enabled: false,
  type: "point",
  offsetX: 0,
  offsetY: 0,
  intensity: 1,
  radius: 200,
  falloff: 1,
  color: "#FFE4B5",
  pattern: "steady",
  patternSpeed: 1,
  patternIntensity: 0.3,
};

export const DEFAULT_EDGE_TINT: Readonly<EdgeTint> = { enabled: false, percentage: 25, hue: 0, saturation: 0, value: 0 };

export type ShapePreset =
  | "rectangle"
  | "diamond"
  | "triangleNW"
  | "triangleNE"
  | "triangleSE"
  | "triangleSW"
  | "parallelogramSlash"
  | "parallelogramBackslash";

export const SHAPE_PRESETS: Readonly<Record<ShapePreset, Required<PhysicsShape>>> = {
  rectangle: { nw: false, ne: false, se: false, sw: false },
  diamond: { nw: true, ne: true, se: true, sw: true },
  triangleNW: { nw: false, ne: true, se: true, sw: true },
  triangleNE: { nw: true, ne: false, se: true, sw: true },
  triangleSE: { nw: true, ne: true, se: false, sw: true },
  triangleSW: { nw: true, ne: true, se: true, sw: false },
  parallelogramSlash: { nw: false, ne: true, se: false, sw: true },
  parallelogramBackslash: { nw: true, ne: false, se: true, sw: false },
};

export const VEHICLE_DEFAULTS: Readonly<VehicleProperties> = {
  forwardThrust: 5000,
  backwardThrust: 2000,
  strafeThrust: 3000,
  maxForwardSpeed: 3750,
  maxBackwardSpeed: 1250,
  maxStrafeSpeed: 2500,
  turnSpeed: 3.5,
  rotationAccel: 14,
  friction: 3,
  radius: 300,
  height: 3000,
  barrelHeight: 1500,
};

export interface LightPreset {
  name: string;
  light: Omit<LightSource, "enabled" | "offsetX" | "offsetY">;
}

export const LIGHT_PRESETS: readonly LightPreset[] = [
  { name: "Warm Lamp", light: { type: "point", color: "#FFE4B5", intensity: 0.8, radius: 250, falloff: 1.2, pattern: "steady" } },
  {
    name: "Fire/Torch",
    light: { type: "point", color: "#FF6B35", intensity: 1, radius: 180, falloff: 1, pattern: "flicker", patternSpeed: 1.5, patternIntensity: 0.4 },
  },
  {
    name: "Cool Spotlight",
    light: { type: "spot", color: "#87CEEB", intensity: 1.2, radius: 300, falloff: 0.8, coneAngle: Math.PI / 6, coneEdgeSoftness: 0.2, pattern: "steady" },
  },
  {
    name: "Neon Glow",
    light: { type: "point", color: "#00FFFF", intensity: 1.5, radius: 150, falloff: 0.6, pattern: "pulse", patternSpeed: 0.5, patternIntensity: 0.2 },
  },
  {
    name: "Warning Light",
    light: { type: "point", color: "#FF0000", intensity: 1.2, radius: 200, falloff: 1.5, pattern: "strobe", patternSpeed: 2, patternIntensity: 1 },
  },
  {
    name: "Soft Ambient",
    light: { type: "area", color: "#FFFACD", intensity: 0.5, radius: 400, falloff: 0.5, areaWidth: 200, areaHeight: 100, pattern: "steady" },
  },
];

export interface SortingLayerInfo {
  id: SortingLayer;
  label: string;
  baseDepth: number;
  description: string;
}

/** In drawing order. */
export const SORTING_LAYERS: readonly SortingLayerInfo[] = [
  { id: "static-first", label: "Static First", baseDepth: 10_000, description: "Appears under everything (ground decals, shadows)" },
  { id: "static-sorted", label: "Static Sorted", baseDepth: 20_000, description: "Appears above Static First, under everything else" },
  { id: "static-last", label: "Static Last", baseDepth: 30_000, description: "Above Static layers, under all Dynamic layers and vehicles" },
  { id: "dynamic-first", label: "Dynamic First", baseDepth: 40_000, description: "Above all Static, under Dynamic Sorted/Last and vehicles" },
  {
    id: "dynamic-sorted",
    label: "Dynamic Sorted",
    baseDepth: 50_000,
    description: "Y-sorted with vehicles (walls, trees - behind if above, in front if below)",
  },
  { id: "dynamic-last", label: "Dynamic Last", baseDepth: 200_000, description: "Always on top of everything including players" },
];

export const DEFAULT_SORTING_LAYER: SortingLayer = "dynamic-sorted";

export function sortingLayerInfo(layer: SortingLayer | undefined): SortingLayerInfo {
  return SORTING_LAYERS.find((l) => l.id === (layer ?? DEFAULT_SORTING_LAYER)) ?? SORTING_LAYERS[4]!;
}

export interface DirectionInfo {
  id: Direction;
  label: string;
  step: readonly [number, number];
}

export const DIRECTIONS: readonly DirectionInfo[] = [
  { id: "n", label: "North", step: [0, -1] },
  { id: "ne", label: "Northeast", step: [1, -1] },
  { id: "e", label: "East", step: [1, 0] },
  { id: "se", label: "Southeast", step: [1, 1] },
  { id: "s", label: "South", step: [0, 1] },
  { id: "sw", label: "Southwest", step: [-1, 1] },
  { id: "w", label: "West", step: [-1, 0] },
  { id: "nw", label: "Northwest", step: [-1, -1] },
];

export function directionInfo(direction: Direction): DirectionInfo {
  return DIRECTIONS.find((d) => d.id === direction)!;
}

/** Keys that place a connected asset, by KeyboardEvent.code (Shift+arrows handled apart). */
export const DIRECTION_KEYS: Readonly<Record<string, Direction>> = {
  ArrowUp: "n",
  Numpad8: "n",
  ArrowDown: "s",
  Numpad2: "s",
  ArrowLeft: "w",
  Numpad4: "w",
  ArrowRight: "e",
  Numpad6: "e",
  Numpad7: "nw",
  Numpad9: "ne",
  Numpad1: "sw",
  Numpad3: "se",
};

export const SHIFT_DIRECTION_KEYS: Readonly<Record<string, Direction>> = {
  ArrowUp: "ne",
  ArrowDown: "se",
  ArrowLeft: "nw",
  ArrowRight: "sw",
};

/** Range of a turret placed in the editor (either type); a turret read from a compiled map gets LOADED_TURRET_RANGE. */
export const MACHINEGUN_TURRET_RANGE = 750_000;
export const LOADED_TURRET_RANGE = 1500;
/** Base radius of each turret type. */
export const TURRET_BASE_RADIUS: Readonly<Record<TurretType, number>> = { machinegun: 80, rocket: 120 };

export const FLOOR_TILE_SIZE = 256;
