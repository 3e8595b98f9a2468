// The compiled-map records as they cross the command boundary (snake_case, with the three
// camelCase warp keys). Manifests read back carry unset fields as null.

type Maybe<T> = T | null | undefined;

export interface CompiledLightSource {
  enabled: boolean;
  type: string;
  offset_x?: Maybe<number>;
  offset_y?: Maybe<number>;
  intensity?: Maybe<number>;
  radius?: Maybe<number>;
  falloff?: Maybe<number>;
  color?: Maybe<string>;
  angle?: Maybe<number>;
  cone_angle?: Maybe<number>;
  cone_edge_softness?: Maybe<number>;
  area_width?: Maybe<number>;
  area_height?: Maybe<number>;
  pattern?: Maybe<string>;
  pattern_speed?: Maybe<number>;
  pattern_intensity?: Maybe<number>;
}

export interface CompiledWarpDestination {
  type: string;
  objectId?: Maybe<string>;
  x?: Maybe<number>;
  y?: Maybe<number>;
  radius?: Maybe<number>;
  shape?: Maybe<string>;
  width?: Maybe<number>;
  height?: Maybe<number>;
}

export interface CompiledWarpConfig {
  enabled?: Maybe<boolean>;
  destination?: Maybe<CompiledWarpDestination>;
  cooldown?: Maybe<number>;
  triggerRadius?: Maybe<number>;
  exitVelocityMultiplier?: Maybe<number>;
}

export interface CompiledEdgeHSV {
  enabled?: Maybe<boolean>;
  percentage?: Maybe<number>;
  hue?: Maybe<number>;
  saturation?: Maybe<number>;
  value?: Maybe<number>;
}

export interface CompiledEdgeHSVConfig {
  north?: Maybe<CompiledEdgeHSV>;
  south?: Maybe<CompiledEdgeHSV>;
  east?: Maybe<CompiledEdgeHSV>;
  west?: Maybe<CompiledEdgeHSV>;
}

export interface CompiledPhysicsShape {
  nw?: Maybe<boolean>;
  ne?: Maybe<boolean>;
  se?: Maybe<boolean>;
  sw?: Maybe<boolean>;
}

export interface CompiledMapObject {
  id: string;
  asset_id: string;
  x: number;
  y: number;
  rotation?: Maybe<number>;
  scale?: Maybe<number>;
  scale_x?: Maybe<number>;
  scale_y?: Maybe<number>;
  flip_x?: Maybe<boolean>;
  flip_y?: Maybe<boolean>;
  hue?: Maybe<number>;
  saturation?: Maybe<number>;
  value?: Maybe<number>;
  opacity?: Maybe<number>;
  draw_order?: Maybe<number>;
  physics_enabled?: Maybe<boolean>;
  physics_height_level?: Maybe<number>;
  physics_scale_x?: Maybe<number>;
  physics_scale_y?: Maybe<number>;
  physics_offset_x?: Maybe<number>;
  physics_offset_y?: Maybe<number>;
  sorting_layer?: Maybe<string>;
  light?: Maybe<CompiledLightSource>;
  warp?: Maybe<CompiledWarpConfig>;
  edge_hsv?: Maybe<CompiledEdgeHSVConfig>;
  physics_shape?: Maybe<CompiledPhysicsShape>;
  physics_rotation?: Maybe<number>;
  ref_texture_width?: Maybe<number>;
  ref_texture_height?: Maybe<number>;
}

export interface CompiledFloorTile {
  id: string;
  texture_id: string;
  x: number;
  y: number;
  rotation?: Maybe<number>;
  scale?: Maybe<number>;
}

export interface CompiledTurret {
  id: string;
  x: number;
  y: number;
  rotation?: Maybe<number>;
  type?: Maybe<string>;
}

export interface EmbeddedTextureData {
  rgba_base64: string;
  width: number;
  height: number;
}

export interface CompileMapInput {
  output_path: string;
  map_name: string;
  objects: CompiledMapObject[];
  floor_tiles: CompiledFloorTile[];
  turrets: CompiledTurret[];
  camera_x: number;
  camera_y: number;
  zoom: number;
  grid_size: number;
  asset_scale: number;
  texture_paths: Record<string, string>;
  embedded_textures: Record<string, EmbeddedTextureData>;
}

export interface CompiledMapManifest {
  name: string;
  version: number;
  objects: CompiledMapObject[];
  floor_tiles: CompiledFloorTile[];
  turrets?: Maybe<CompiledTurret[]>;
  camera_x?: Maybe<number>;
  camera_y?: Maybe<number>;
  zoom?: Maybe<number>;
  grid_size?: Maybe<number>;
  asset_scale?: Maybe<number>;
}

/** Answer of "load_imap_manifest". */
export interface ImapManifestInfo {
  manifest: CompiledMapManifest;
  texture_ids: string[];
  texture_count: number;
}

/** Answer of "extract_imap_textures_to_temp": texture id to the PNG file the back end wrote. */
export interface ImapExtractResult {
  manifest: CompiledMapManifest;
  texture_paths: Record<string, string>;
}
