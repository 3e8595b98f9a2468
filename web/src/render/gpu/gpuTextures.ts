// Textures of the sprite programs made from raw bytes: kept as they are (no premultiplication),
// sampled nearest, no mipmaps.
import { BufferImageSource, MeshGeometry, Texture } from "pixi.js";

/** A texture of RGBA bytes exactly as given; `smooth` samples linearly. */
export function rawTexture(data: Uint8Array, width: number, height: number, smooth = false): Texture {
  if (!width || !height) return Texture.EMPTY;
  const source = new BufferImageSource({
    resource: data, width, height, format: "rgba8unorm", alphaMode: "no-premultiply-alpha", scaleMode: smooth ? "linear" : "nearest", autoGenerateMipmaps: false,
  });
  return new Texture({ source });
}

/** The 256 × 1 palette texture of `paletteTextureBytes`. */
export const paletteTexture = (bytes: Uint8Array) => rawTexture(bytes, 256, 1);

/** A unit quad: corners from `lo` to `lo + 1`, UVs 0..1. */
export function quadGeometry(lo: number): MeshGeometry {
  const hi = lo + 1;
  return new MeshGeometry({
    positions: new Float32Array([lo, lo, hi, lo, hi, hi, lo, hi]),
    uvs: new Float32Array([0, 0, 1, 0, 1, 1, 0, 1]),
    indices: new Uint32Array([0, 1, 2, 0, 2, 3]),
  });
}

/** Where a texture's frame lies in its source, in UV space (x, y, width, height). */
export function uvFrameOf(t: Texture): [number, number, number, number] {
  const s = t.source;
  if (!s.width || !s.height) return [0, 0, 1, 1];
  return [t.frame.x / s.width, t.frame.y / s.height, t.frame.width / s.width, t.frame.height / s.height];
}
