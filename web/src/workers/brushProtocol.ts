// The brush worker's messages: a request {type, id, imageData, blendData, params, strokePoints}
// is answered {type "result" or "error", id, imageData, error}; the pixel buffer moves to the
// worker and back without copies. The worker announces {type "ready"} when it starts.
import {
  blendBrushDab, seamlessEdgeDab, sprayDab, type BlendMode, type EdgeSet, type Rgba,
} from "./brushKernels";

export type BrushRequestType = "applyBlendBrush" | "applySeamlessEdgeBrush" | "applyBrushBatch" | "applySprayPaint" | "applySeamBlend";

export interface BrushImage {
  data: ArrayBuffer;
  width: number;
  height: number;
}

export interface BrushParams extends Partial<EdgeSet> {
  x?: number;
  y?: number;
  radius: number;
  strength: number;
  mode?: BlendMode;
  /** For batches: which dab each point gets. */
  brush?: "blend" | "seamless-edge" | "spray";
  /** For seam blends: the band width in pixels. */
  seamWidth?: number;
}

export interface BrushRequest {
  type: BrushRequestType;
  id: number;
  imageData: BrushImage;
  blendData: BrushImage | null;
  params: BrushParams;
  strokePoints: [number, number][];
}

export type BrushAnswer =
  | { type: "result"; id: number; imageData: BrushImage; error?: undefined }
  | { type: "error"; id: number; imageData: BrushImage | null; error: string };

const view = (img: BrushImage): Rgba => ({ data: new Uint8ClampedArray(img.data), width: img.width, height: img.height });

function checked(img: BrushImage | null, what: string): Rgba {
  if (!img || img.width <= 0 || img.height <= 0 || img.data.byteLength !== img.width * img.height * 4) {
    throw new Error(`${what} is not a ${img?.width ?? 0} x ${img?.height ?? 0} RGBA buffer`);
  }
  return view(img);
}

const edgesOf = (p: BrushParams): EdgeSet => ({ left: !!p.left, right: p.right ?? true, top: !!p.top, bottom: !!p.bottom });

/** Blends the outer bands of the enabled directions toward the opposite side, fading inward. */
export function seamBlend(img: Rgba, width: number, strength: number, edges: EdgeSet): void {
  const src = img.data.slice();
  const band = Math.max(1, Math.min(width, Math.floor(img.width / 2), Math.floor(img.height / 2)));
  const mix = (at: number, from: number, w: number) => {
    for (let c = 0; c < 3; c++) img.data[at + c] = Math.round(src[at + c] + (src[from + c] - src[at + c]) * w);
  };
  for (let y = 0; y < img.height; y++) {
    for (let i = 0; i < band; i++) {
      const w = ((1 - i / band) * strength) / 2;
      if (edges.left || edges.right) {
        mix((y * img.width + i) * 4, (y * img.width + img.width - 1 - i) * 4, w);
        mix((y * img.width + img.width - 1 - i) * 4, (y * img.width + i) * 4, w);
      }
    }
  }
  if (!edges.top && !edges.bottom) return;
  const rows = img.data.slice();
  for (let i = 0; i < band; i++) {
    const w = ((1 - i / band) * strength) / 2;
    for (let x = 0; x < img.width; x++) {
      const a = (i * img.width + x) * 4, b = ((img.height - 1 - i) * img.width + x) * 4;
      for (let c = 0; c < 3; c++) {
        img.data[a + c] = Math.round(rows[a + c] + (rows[b + c] - rows[a + c]) * w);
        img.data[b + c] = Math.round(rows[b + c] + (rows[a + c] - rows[b + c]) * w);
      }
    }
  }
}

function dab(kind: NonNullable<BrushParams["brush"]>, img: Rgba, blend: Rgba | null, x: number, y: number, p: BrushParams, random: () => number) {
  if (kind === "seamless-edge") return seamlessEdgeDab(img, x, y, { radius: p.radius, strength: p.strength, ...edgesOf(p) });
  if (!blend) throw new Error("this brush needs a blend texture");
  if (kind === "spray") return sprayDab(img, blend, x, y, p.radius, p.strength, random);
  blendBrushDab(img, blend, x, y, p.radius, p.strength, p.mode ?? "normal");
}

/** Runs one request on its buffers; the answer hands the edited buffer back. */
export function runBrushRequest(req: BrushRequest, random: () => number = Math.random): BrushAnswer {
  try {
    const img = checked(req.imageData, "imageData");
    const blend = req.blendData ? checked(req.blendData, "blendData") : null;
    const p = req.params;
    if (!(p.radius > 0) && req.type !== "applySeamBlend") throw new Error("radius must be above 0");
    const at: [number, number][] = req.strokePoints?.length ? req.strokePoints : [[p.x ?? 0, p.y ?? 0]];
    switch (req.type) {
      case "applyBlendBrush": for (const [x, y] of at) dab("blend", img, blend, x, y, p, random); break;
      case "applySeamlessEdgeBrush": for (const [x, y] of at) dab("seamless-edge", img, blend, x, y, p, random); break;
      case "applySprayPaint": for (const [x, y] of at) dab("spray", img, blend, x, y, p, random); break;
      case "applyBrushBatch": for (const [x, y] of at) dab(p.brush ?? "seamless-edge", img, blend, x, y, p, random); break;
      case "applySeamBlend": seamBlend(img, p.seamWidth ?? 16, p.strength, edgesOf(p)); break;
      default: throw new Error(`unknown request ${String((req as { type: unknown }).type)}`);
    }
    return { type: "result", id: req.id, imageData: req.imageData };
  } catch (err) {
    return { type: "error", id: req.id, imageData: req.imageData ?? null, error: err instanceof Error ? err.message : String(err) };
  }
}
