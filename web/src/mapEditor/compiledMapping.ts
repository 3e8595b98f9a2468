// The two field mappings between the editor's model and the compiled-map records: the
// compiler's input on save, and the model from a compiled map's manifest on open.
import type {
  CompiledEdgeHSV,
  CompiledFloorTile,
  CompiledLightSource,
  CompiledMapManifest,
  CompiledMapObject,
  CompiledTurret,
  CompiledWarpConfig,
  CompileMapInput,
} from "./compiledRecords";
import {
  DEFAULT_EDGE_TINT,
  LOADED_TURRET_RANGE,
  type EdgeName,
  type EdgeTints,
  type EditorObject,
  type FloorTile,
  type LightSource,
  type SortingLayer,
  type Turret,
  type WarpConfig,
  type WarpDestination,
} from "./model";
import { WARP_SIZE_MAX, WARP_SIZE_MIN } from "./propertyRules";
import { lastComponent } from "./textureRules";

export interface TextureSize {
  width: number;
  height: number;
}

export interface MapModel {
  objects: readonly EditorObject[];
  floorTextureTiles: readonly FloorTile[];
  turrets: readonly Turret[];
  cameraX: number;
  cameraY: number;
  zoom: number;
  gridSize: number;
  assetScale: number;
}

const EDGES: readonly EdgeName[] = ["north", "south", "east", "west"];

// ---- model to compiler input ----------------------------------------------------------------

/** Drops absent and non-finite values: the compiler refuses NaN and Infinity. */
function present<T extends Record<string, unknown>>(record: T): T {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(record)) {
    if (value === undefined || value === null) continue;
    if (typeof value === "number" && !Number.isFinite(value)) continue;
    out[key] = value;
  }
  return out as T;
}

function finiteOr(value: number, fallback: number): number {
  return Number.isFinite(value) ? value : fallback;
}

function lightToCompiled(light: LightSource): CompiledLightSource {
  return present({
    enabled: light.enabled,
    type: light.type,
    offset_x: light.offsetX,
    offset_y: light.offsetY,
    intensity: light.intensity,
    radius: light.radius,
    falloff: light.falloff,
    color: light.color,
    angle: light.angle,
    cone_angle: light.coneAngle,
    cone_edge_softness: light.coneEdgeSoftness,
    area_width: light.areaWidth,
    area_height: light.areaHeight,
    pattern: light.pattern,
    pattern_speed: light.patternSpeed,
    pattern_intensity: light.patternIntensity,
  });
}

function warpToCompiled(warp: WarpConfig): CompiledWarpConfig {
  const d = warp.destination;
  return present({
    enabled: warp.enabled,
    destination: d
      ? present({ type: d.type, objectId: d.objectId, x: d.x, y: d.y, radius: d.radius, shape: d.shape, width: d.width, height: d.height })
      : undefined,
    cooldown: warp.cooldown,
    triggerRadius: warp.triggerRadius,
    exitVelocityMultiplier: warp.exitVelocityMultiplier,
  });
}

function edgesToCompiled(edges: EdgeTints) {
  return present(
    Object.fromEntries(
      EDGES.map((edge) => {
        const e = edges[edge];
        return [edge, e ? present({ enabled: e.enabled, percentage: e.percentage, hue: e.hue, saturation: e.saturation, value: e.value }) : undefined];
      }),
    ),
  );
}

function objectToCompiled(o: EditorObject, size: TextureSize | undefined): CompiledMapObject {
  return present({
    id: o.id,
    asset_id: o.assetId,
    x: finiteOr(o.x, 0),
    y: finiteOr(o.y, 0),
    rotation: finiteOr(o.rotation ?? 0, 0),
    scale: finiteOr(o.scale ?? 1, 1),
    scale_x: o.scaleX,
    scale_y: o.scaleY,
    ref_texture_width: size?.width ?? 0,
    ref_texture_height: size?.height ?? 0,
    flip_x: o.flipX,
    flip_y: o.flipY,
    hue: o.hue,
    saturation: o.saturation,
    value: o.value,
    opacity: o.opacity,
    draw_order: o.drawOrder,
    physics_enabled: o.physicsEnabled,
    physics_height_level: o.physicsHeightLevel,
    physics_scale_x: o.physicsScaleX,
    physics_scale_y: o.physicsScaleY,
    physics_offset_x: o.physicsOffsetX,
    physics_offset_y: o.physicsOffsetY,
    physics_shape: o.physicsShape ? present({ ...o.physicsShape }) : undefined,
    physics_rotation: o.physicsRotation,
    sorting_layer: o.sortingLayer,
    light: o.light ? lightToCompiled(o.light) : undefined,
    warp: o.warp ? warpToCompiled(o.warp) : undefined,
    edge_hsv: o.edgeHSV ? edgesToCompiled(o.edgeHSV) : undefined,
  });
}

/** The saved map's name: the file name without its folder and its first ".imap", else "Untitled". */
export function mapNameFromPath(outputPath: string): string {
  const fileName = outputPath.split(/[\\/]/).pop() ?? "";
  return fileName.replace(".imap", "") || "Untitled";
}

/**
 * The compiler's input for the map; `textureSize(id)` is the texture's current size in the
 * texture manager. The texture maps stay empty: the save fills them.
 */
export function toCompileMapInput(
  state: MapModel,
  outputPath: string,
  textureSize: (id: string) => TextureSize | undefined,
): CompileMapInput {
  return {
    output_path: outputPath,
    map_name: mapNameFromPath(outputPath),
    objects: state.objects.map((o) => objectToCompiled(o, textureSize(o.assetId))),
    floor_tiles: state.floorTextureTiles.map((t) =>
      present({ id: t.id, texture_id: t.textureId, x: finiteOr(t.x, 0), y: finiteOr(t.y, 0), rotation: t.rotation, scale: t.scale }),
    ),
    turrets: state.turrets.map((t) => present({ id: t.id, x: finiteOr(t.x, 0), y: finiteOr(t.y, 0), rotation: t.rotation, type: t.turretType })),
    camera_x: finiteOr(state.cameraX, 0),
    camera_y: finiteOr(state.cameraY, 0),
    zoom: finiteOr(state.zoom, 1),
    grid_size: Math.max(0, Math.round(finiteOr(state.gridSize, 100))),
    asset_scale: finiteOr(state.assetScale, 1),
    texture_paths: {},
    embedded_textures: {},
  };
}

// ---- manifest to model ----------------------------------------------------------------------

function clampWarpSize(value: number): number {
  return Math.min(WARP_SIZE_MAX, Math.max(WARP_SIZE_MIN, value));
}

function given<T>(value: T | null | undefined): T | undefined {
  return value === null ? undefined : value;
}

function lightFromCompiled(l: CompiledLightSource): LightSource {
  return present({
    enabled: l.enabled,
    type: (l.type || "point") as LightSource["type"],
    offsetX: l.offset_x ?? 0,
    offsetY: l.offset_y ?? 0,
    intensity: l.intensity ?? 1,
    radius: l.radius ?? 200,
    falloff: l.falloff ?? 1,
    color: l.color ?? "#FFFFFF",
    angle: given(l.angle),
    coneAngle: given(l.cone_angle),
    coneEdgeSoftness: given(l.cone_edge_softness),
    areaWidth: given(l.area_width),
    areaHeight: given(l.area_height),
    pattern: l.pattern || "steady",
    patternSpeed: given(l.pattern_speed),
    patternIntensity: given(l.pattern_intensity),
  });
}

function warpFromCompiled(w: CompiledWarpConfig): WarpConfig {
  const d = w.destination;
  const destination: WarpDestination | undefined = d
    ? present({
        type: (d.type || "object") as WarpDestination["type"],
        objectId: given(d.objectId),
        x: given(d.x),
        y: given(d.y),
        radius: d.radius == null ? 100 : clampWarpSize(d.radius),
        shape: (d.shape ?? "circle") as WarpDestination["shape"],
        width: d.width == null ? undefined : clampWarpSize(d.width),
        height: d.height == null ? undefined : clampWarpSize(d.height),
      })
    : undefined;
  return present({
    enabled: w.enabled ?? true,
    destination,
    cooldown: w.cooldown ?? 3,
    triggerRadius: w.triggerRadius ?? 50,
    exitVelocityMultiplier: given(w.exitVelocityMultiplier),
  });
}

function edgeFromCompiled(e: CompiledEdgeHSV) {
  return {
    enabled: e.enabled ?? DEFAULT_EDGE_TINT.enabled,
    percentage: e.percentage ?? DEFAULT_EDGE_TINT.percentage,
    hue: e.hue ?? DEFAULT_EDGE_TINT.hue,
    saturation: e.saturation ?? DEFAULT_EDGE_TINT.saturation,
    value: e.value ?? DEFAULT_EDGE_TINT.value,
  };
}

export interface LoadedMap {
  objects: EditorObject[];
  floorTextureTiles: FloorTile[];
  turrets: Turret[];
  assetScale: number;
  gridSize: number;
  cameraX: number;
  cameraY: number;
  zoom: number;
}

const SHOWN_CORRECTIONS = 3;

/** The model of a compiled map; `textures` holds the size of every texture that loaded. */
export function fromCompiledManifest(manifest: CompiledMapManifest, textures: ReadonlyMap<string, TextureSize>): LoadedMap {
  let corrections = 0;
  const objects = (manifest.objects ?? []).map((c): EditorObject => {
    let scaleX = c.scale_x ?? 1;
    let scaleY = c.scale_y ?? 1;
    const refWidth = c.ref_texture_width ?? 0;
    const refHeight = c.ref_texture_height ?? 0;
    const actual = textures.get(c.asset_id);
    if (refWidth > 0 && refHeight > 0 && actual && actual.width > 0 && actual.height > 0) {
      if (actual.width !== refWidth || actual.height !== refHeight) {
        scaleX *= refWidth / actual.width;
        scaleY *= refHeight / actual.height;
        if (corrections++ < SHOWN_CORRECTIONS)
          console.log(`[MapEditor] ${c.asset_id}: placed at ${refWidth}x${refHeight}, loaded at ${actual.width}x${actual.height}; scale corrected`);
      }
    }
    const edges = c.edge_hsv
      ? (Object.fromEntries(EDGES.filter((e) => c.edge_hsv![e]).map((e) => [e, edgeFromCompiled(c.edge_hsv![e]!)])) as EdgeTints)
      : undefined;
    return present({
      id: c.id,
      assetId: c.asset_id,
      x: c.x,
      y: c.y,
      rotation: c.rotation ?? 0,
      scale: c.scale ?? 1,
      scaleX,
      scaleY,
      flipX: c.flip_x ?? false,
      flipY: c.flip_y ?? false,
      hue: given(c.hue),
      saturation: given(c.saturation),
      value: given(c.value),
      opacity: given(c.opacity),
      drawOrder: given(c.draw_order),
      sortingLayer: given(c.sorting_layer) as SortingLayer | undefined,
      physicsEnabled: given(c.physics_enabled),
      physicsHeightLevel: given(c.physics_height_level),
      physicsScaleX: given(c.physics_scale_x),
      physicsScaleY: given(c.physics_scale_y),
      physicsOffsetX: given(c.physics_offset_x),
      physicsOffsetY: given(c.physics_offset_y),
      physicsRotation: given(c.physics_rotation),
      physicsShape: c.physics_shape ? present({ nw: given(c.physics_shape.nw), ne: given(c.physics_shape.ne), se: given(c.physics_shape.se), sw: given(c.physics_shape.sw) }) : undefined,
      light: c.light ? lightFromCompiled(c.light) : undefined,
      warp: c.warp ? warpFromCompiled(c.warp) : undefined,
      edgeHSV: edges,
    });
  });

  const byLastComponent = new Map<string, string>();
  for (const id of textures.keys()) if (!byLastComponent.has(lastComponent(id))) byLastComponent.set(lastComponent(id), id);
  const floorTextureTiles = (manifest.floor_tiles ?? []).map(
    (t: CompiledFloorTile): FloorTile => ({
      id: t.id,
      textureId: textures.has(t.texture_id) ? t.texture_id : (byLastComponent.get(lastComponent(t.texture_id)) ?? t.texture_id),
      x: t.x,
      y: t.y,
      rotation: t.rotation ?? 0,
      scale: t.scale ?? 1,
    }),
  );

  const turrets = (manifest.turrets ?? []).map(
    (t: CompiledTurret): Turret => ({
      id: t.id,
      x: t.x,
      y: t.y,
      rotation: t.rotation ?? 0,
      turretType: t.type === "rocket" ? "rocket" : "machinegun",
      range: LOADED_TURRET_RANGE,
      physicsEnabled: true,
    }),
  );

  return {
    objects,
    floorTextureTiles,
    turrets,
    assetScale: manifest.asset_scale ?? 1,
    gridSize: manifest.grid_size ?? 100,
    cameraX: manifest.camera_x ?? 0,
    cameraY: manifest.camera_y ?? 0,
    zoom: manifest.zoom ?? 1,
  };
}
