// The texture blending tools' state (one per page): brush, edges, the textures of the blend
// view and its grid of up to 5 x 5 cells, and the undo history of the image under edit.
import { create } from "zustand";
import type { BlendMode, BlendTechnique, Rgba, TechniqueParams } from "../workers/brushKernels";

export type BrushProcessingMode = "auto" | "cpu" | "webgl" | "worker" | "native";
export type GridSide = "left" | "right" | "top" | "bottom";
export type EditTarget = "A" | "B" | "both";

export interface Hsv {
  hue: number;
  sat: number;
  val: number;
}

export interface GridCell {
  imageData: Rgba | null;
  path: string | null;
  hsvAdjustments: Hsv;
  rotation: number;
  hasUnsavedChanges: boolean;
  textureType: "auto" | "floor" | "object";
  detectedAsObject: boolean;
  dragOffset: { x: number; y: number };
  scale: { x: number; y: number };
}

export const MAX_GRID_SIDE = 5;
export const MAX_HISTORY = 20;
export const NEUTRAL_HSV: Hsv = { hue: 0, sat: 1, val: 1 };

export interface BlendFields {
  isBlendMode: boolean;
  brushSize: number;
  brushStrength: number;
  brushProcessingMode: BrushProcessingMode;
  historyEnabled: boolean;
  imageHistory: Rgba[];
  historyIndex: number;
  maxHistorySize: number;
  blendLeft: boolean;
  blendRight: boolean;
  blendTop: boolean;
  blendBottom: boolean;
  /** Both side edges blend; setting it sets both. */
  blendHorizontal: boolean;
  /** Both top and bottom edges blend; setting it sets both. */
  blendVertical: boolean;
  workingImage: Rgba | null;
  originalImage: Rgba | null;
  textureA: Rgba | null;
  textureB: Rgba | null;
  textureC: Rgba | null;
  textureD: Rgba | null;
  textureAPath: string | null;
  textureBPath: string | null;
  textureCPath: string | null;
  textureDPath: string | null;
  hsvAdjustmentsA: Hsv;
  hsvAdjustmentsB: Hsv;
  hsvAdjustmentsC: Hsv;
  hsvAdjustmentsD: Hsv;
  hsvModeA: string;
  hsvModeB: string;
  blendMode: BlendMode;
  previewMode: string;
  blendTechnique: BlendTechnique;
  blendTechniqueParams: TechniqueParams;
  textureBlendLayout: "horizontal" | "vertical";
  gridRows: number;
  gridCols: number;
  gridTextures: (GridCell | null)[];
  selectedTextureForEditing: EditTarget;
  showSeamGuides: boolean;
  seamGuideOpacity: number;
  sprayPaintSource: Rgba | null;
  selfSeamlessMode: boolean;
  autoSeamBlendWidth: number;
  objectBlendMode: boolean;
  interactionMode: "move" | "scale" | "paint";
  scaleAxis: "both" | "x" | "y";
  globalSnapToEdge: boolean;
  snapThreshold: number;
}

export interface BlendState extends BlendFields {
  set(fields: Partial<BlendFields>): void;
  setBrushSize(px: number): void;
  setBrushStrength(strength: number): void;
  setSnapThreshold(px: number): void;
  setAutoSeamBlendWidth(px: number): void;
  setSeamGuideOpacity(opacity: number): void;
  setBlendHorizontal(on: boolean): void;
  setBlendVertical(on: boolean): void;
  pushHistory(image: Rgba): void;
  undo(): Rgba | null;
  redo(): Rgba | null;
  addGridCells(side: GridSide): boolean;
  removeGridCells(side: GridSide): boolean;
  setCell(index: number, cell: GridCell | null): void;
  updateCell(index: number, fields: Partial<GridCell>): void;
  reset(): void;
}

const clamp = (v: number, lo: number, hi: number) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : lo);
export const copyImage = (img: Rgba): Rgba => ({ data: new Uint8ClampedArray(img.data), width: img.width, height: img.height });
export const normaliseRotation = (deg: number) => ((Math.round(deg) % 360) + 360) % 360;

/** A texture counts as an object (not a floor) when more than 1 % of its pixels are not opaque. */
export function isObjectTexture(img: Rgba): boolean {
  const n = img.width * img.height;
  let clear = 0;
  for (let i = 3; i < n * 4; i += 4) if (img.data[i] < 255) clear++;
  return n > 0 && clear / n > 0.01;
}

export function newGridCell(imageData: Rgba | null = null, path: string | null = null): GridCell {
  return {
    imageData, path, hsvAdjustments: { ...NEUTRAL_HSV }, rotation: 0, hasUnsavedChanges: false, textureType: "auto",
    detectedAsObject: imageData ? isObjectTexture(imageData) : false, dragOffset: { x: 0, y: 0 }, scale: { x: 1, y: 1 },
  };
}

/** A cell with unapplied edits: unsaved pixels, or a colour change or rotation. */
export function cellHasPendingEdits(cell: GridCell | null): boolean {
  if (!cell?.imageData) return false;
  const h = cell.hsvAdjustments;
  return cell.hasUnsavedChanges || h.hue !== 0 || h.sat !== 1 || h.val !== 1 || cell.rotation !== 0;
}

const INITIAL: BlendFields = {
  isBlendMode: false,
  brushSize: 40,
  brushStrength: 0.1,
  brushProcessingMode: "auto",
  historyEnabled: false,
  imageHistory: [],
  historyIndex: -1,
  maxHistorySize: MAX_HISTORY,
  blendLeft: false,
  blendRight: true,
  blendTop: false,
  blendBottom: false,
  blendHorizontal: false,
  blendVertical: false,
  workingImage: null,
  originalImage: null,
  textureA: null,
  textureB: null,
  textureC: null,
  textureD: null,
  textureAPath: null,
  textureBPath: null,
  textureCPath: null,
  textureDPath: null,
  hsvAdjustmentsA: { ...NEUTRAL_HSV },
  hsvAdjustmentsB: { ...NEUTRAL_HSV },
  hsvAdjustmentsC: { ...NEUTRAL_HSV },
  hsvAdjustmentsD: { ...NEUTRAL_HSV },
  hsvModeA: "global",
  hsvModeB: "global",
  blendMode: "normal",
  previewMode: "result",
  blendTechnique: "seamless-edge",
  blendTechniqueParams: { strength: 1, hsvWeight: 0.5, edgeThreshold: 0.3, frequencyCutoff: 0.5 },
  textureBlendLayout: "horizontal",
  gridRows: 1,
  gridCols: 1,
  gridTextures: [null],
  selectedTextureForEditing: "A",
  showSeamGuides: true,
  seamGuideOpacity: 0.3,
  sprayPaintSource: null,
  selfSeamlessMode: false,
  autoSeamBlendWidth: 16,
  objectBlendMode: true,
  interactionMode: "move",
  scaleAxis: "both",
  globalSnapToEdge: true,
  snapThreshold: 8,
};

/** The edge pairs follow their edges; a pair given in `fields` sets both of its edges. */
function withEdgePairs(next: BlendFields, fields: Partial<BlendFields>): BlendFields {
  if (fields.blendHorizontal !== undefined) [next.blendLeft, next.blendRight] = [fields.blendHorizontal, fields.blendHorizontal];
  if (fields.blendVertical !== undefined) [next.blendTop, next.blendBottom] = [fields.blendVertical, fields.blendVertical];
  return { ...next, blendHorizontal: next.blendLeft && next.blendRight, blendVertical: next.blendTop && next.blendBottom };
}

export const blendStore = create<BlendState>()((set, get) => ({
  ...INITIAL,
  set: (fields) => set((s) => withEdgePairs({ ...s, ...fields }, fields)),
  setBrushSize: (px) => set({ brushSize: Math.round(clamp(px, 5, 100)) }),
  setBrushStrength: (s) => set({ brushStrength: clamp(s, 0, 1) }),
  setSnapThreshold: (px) => set({ snapThreshold: Math.round(clamp(px, 1, 32)) }),
  setAutoSeamBlendWidth: (px) => set({ autoSeamBlendWidth: Math.round(clamp(px, 4, 64)) }),
  setSeamGuideOpacity: (o) => set({ seamGuideOpacity: clamp(o, 0, 1) }),
  setBlendHorizontal: (on) => set({ blendLeft: on, blendRight: on, blendHorizontal: on }),
  setBlendVertical: (on) => set({ blendTop: on, blendBottom: on, blendVertical: on }),

  pushHistory: (image) => {
    const s = get();
    if (!s.historyEnabled) return;
    const kept = [...s.imageHistory.slice(0, s.historyIndex + 1), copyImage(image)];
    const history = kept.slice(Math.max(0, kept.length - s.maxHistorySize));
    set({ imageHistory: history, historyIndex: history.length - 1 });
  },
  undo: () => {
    const s = get();
    if (s.historyIndex <= 0) return null;
    const image = copyImage(s.imageHistory[s.historyIndex - 1]);
    set({ historyIndex: s.historyIndex - 1, workingImage: image });
    return image;
  },
  redo: () => {
    const s = get();
    if (s.historyIndex >= s.imageHistory.length - 1) return null;
    const image = copyImage(s.imageHistory[s.historyIndex + 1]);
    set({ historyIndex: s.historyIndex + 1, workingImage: image });
    return image;
  },

  addGridCells: (side) => {
    const { gridRows: rows, gridCols: cols, gridTextures: cells } = get();
    const horizontal = side === "left" || side === "right";
    if ((horizontal ? cols : rows) >= MAX_GRID_SIDE) return false;
    const out: (GridCell | null)[] = [];
    if (horizontal) {
      for (let r = 0; r < rows; r++) {
        const row = cells.slice(r * cols, (r + 1) * cols);
        out.push(...(side === "left" ? [null, ...row] : [...row, null]));
      }
      set({ gridCols: cols + 1, gridTextures: out });
    } else {
      const blank = new Array<GridCell | null>(cols).fill(null);
      set({ gridRows: rows + 1, gridTextures: side === "top" ? [...blank, ...cells] : [...cells, ...blank] });
    }
    return true;
  },
  removeGridCells: (side) => {
    const { gridRows: rows, gridCols: cols, gridTextures: cells } = get();
    const horizontal = side === "left" || side === "right";
    if ((horizontal ? cols : rows) <= 1) return false;
    if (horizontal) {
      const out: (GridCell | null)[] = [];
      for (let r = 0; r < rows; r++) {
        const row = cells.slice(r * cols, (r + 1) * cols);
        out.push(...(side === "left" ? row.slice(1) : row.slice(0, -1)));
      }
      set({ gridCols: cols - 1, gridTextures: out });
    } else {
      set({ gridRows: rows - 1, gridTextures: side === "top" ? cells.slice(cols) : cells.slice(0, cells.length - cols) });
    }
    return true;
  },
  setCell: (index, cell) => {
    const cells = [...get().gridTextures];
    if (index < 0 || index >= cells.length) return;
    cells[index] = cell;
    set({ gridTextures: cells });
  },
  updateCell: (index, fields) => {
    const cells = [...get().gridTextures];
    const cell = cells[index];
    if (!cell) return;
    const next = { ...cell, ...fields };
    if (fields.rotation !== undefined) next.rotation = normaliseRotation(fields.rotation);
    cells[index] = next;
    set({ gridTextures: cells });
  },
  reset: () => set({ ...INITIAL, gridTextures: [null], imageHistory: [] }),
}));
