// What the blending tools do to the store and the files: load textures into the grid, paint
// strokes on a cell through the chosen path, blend neighbouring seams, save and leave.
import { errorText } from "../../lib/errorText";
import { blendStore, copyImage, newGridCell, type GridCell } from "../../stores/blendStore";
import { useAppStore } from "../../stores/useAppStore";
import {
  blendNeighbourSeam, mirrorSeamDab, offsetModeProblem, offsetSeamDab, rotated, shiftHalf, techniqueDab, withHsv, type Rgba,
} from "../../workers/brushKernels";
import { loadRgba, saveRgba, seamlessCopyPath } from "./blendFiles";
import { brushPathsAvailable, nativeBrushProblem, resolveBrushPath, runStroke } from "./brushPaths";

/** Puts a texture into a grid cell (A is cell 0, B the cell after it). */
export async function loadTextureInto(index: number, path: string): Promise<void> {
  const img = await loadRgba(path);
  const s = blendStore.getState();
  s.setCell(index, newGridCell(img, path));
  if (index === 0) s.set({ textureA: img, textureAPath: path, workingImage: copyImage(img), originalImage: copyImage(img) });
  if (index === 1) s.set({ textureB: img, textureBPath: path });
  s.pushHistory(img);
}

/** Loads texture B beside A, growing the grid by a column when there is none. */
export async function loadSecondTexture(path: string): Promise<void> {
  const s = blendStore.getState();
  if (s.gridTextures.length < 2 && !s.addGridCells(s.textureBlendLayout === "vertical" ? "bottom" : "right")) return;
  await loadTextureInto(1, path);
}

/** Finds the grid cell under a window point (client pixels), or -1; set while the grid is shown. */
export type GridDropLocator = (clientX: number, clientY: number) => number;
let gridDropLocator: GridDropLocator | null = null;

export function setGridDropLocator(locator: GridDropLocator | null): void {
  gridDropLocator = locator;
}

/**
 * A file dropped on a cell of the shown blend grid becomes that cell's texture; false when the drop
 * missed the grid (the converter then takes it as its image).
 */
export function dropOnGrid(path: string, clientX: number, clientY: number): boolean {
  const index = gridDropLocator?.(clientX, clientY) ?? -1;
  if (index < 0) return false;
  void loadTextureInto(index, path).catch((err) => useAppStore.getState().addError("Failed to load image: " + errorText(err)));
  return true;
}

const partnerOf = (index: number) => (index === 0 ? 1 : index === 1 ? 0 : -1);

/** The cells a brush may paint under the edit target. */
export function paintableCell(index: number): boolean {
  const s = blendStore.getState();
  if (s.selectedTextureForEditing === "A") return index !== 1;
  if (s.selectedTextureForEditing === "B") return index !== 0;
  return true;
}

let queue: Promise<void> = Promise.resolve();
let lastNativeRefusal: string | null = null;
let mirrorSeamBrush = false;

/** With the mirror seam brush on, strokes on a cell pull pixels toward their mirror across the enabled edges. */
export function setMirrorSeamBrush(on: boolean): void {
  mirrorSeamBrush = on;
}
export const mirrorSeamBrushOn = () => mirrorSeamBrush;

/** Paints points (cell pixels) on a cell; strokes run one after another. */
export function paintCell(index: number, points: [number, number][]): Promise<void> {
  queue = queue.then(async () => {
    const s = blendStore.getState();
    const cell = s.gridTextures[index];
    if (!cell?.imageData || points.length === 0) return;
    const image = copyImage(cell.imageData);
    const partner = s.gridTextures[partnerOf(index)]?.imageData ?? null;
    const source = s.sprayPaintSource ?? partner;
    const technique = s.blendTechnique;
    if (s.previewMode === "offset" && index === 0) {
      for (const [x, y] of points) offsetSeamDab(image, x, y, s.brushSize, s.brushStrength);
      blendStore.getState().updateCell(index, { imageData: image, hasUnsavedChanges: true });
      return;
    }
    if (mirrorSeamBrush) {
      const horizontal = s.blendLeft || s.blendRight, vertical = s.blendTop || s.blendBottom;
      for (const [x, y] of points) mirrorSeamDab(image, x, y, s.brushSize, s.brushStrength, horizontal, vertical);
      blendStore.getState().updateCell(index, { imageData: image, hasUnsavedChanges: true });
      if (index === 0) blendStore.getState().set({ workingImage: image });
      return;
    }
    const pathTechnique = technique === "seamless-edge" || technique === "normal-blend";
    if (source && !pathTechnique) {
      for (const [x, y] of points) techniqueDab(image, source, x, y, s.brushSize, s.brushStrength, technique, s.blendTechniqueParams);
    } else {
      const path = resolveBrushPath(s.brushProcessingMode, brushPathsAvailable(image.width, image.height));
      const refusal = path === "native" ? nativeBrushProblem(image.width, image.height) : null;
      if (refusal) {
        // One message per texture size, not one per dab of the stroke.
        if (refusal !== lastNativeRefusal) useAppStore.getState().addError(refusal);
        lastNativeRefusal = refusal;
        return;
      }
      lastNativeRefusal = null;
      await runStroke(path, image, {
        kind: source && !s.selfSeamlessMode ? "blend" : "seamless-edge",
        points, radius: s.brushSize, strength: s.brushStrength,
        mode: s.blendMode,
        edges: { left: s.blendLeft, right: s.blendRight, top: s.blendTop, bottom: s.blendBottom },
        blend: source,
      });
    }
    // A worker that died while holding the pixels gave nothing back: the cell keeps its image.
    if (image.data.length !== image.width * image.height * 4) return;
    blendStore.getState().updateCell(index, { imageData: image, hasUnsavedChanges: true });
    if (index === 0) blendStore.getState().set({ workingImage: image });
  });
  return queue;
}

/** Records the image of a cell after a finished stroke. */
export function commitStroke(index: number): void {
  void queue.then(() => {
    const img = blendStore.getState().gridTextures[index]?.imageData;
    if (img) blendStore.getState().pushHistory(img);
  });
}

export function undoStroke(): void {
  const img = blendStore.getState().undo();
  if (img) blendStore.getState().updateCell(0, { imageData: img, hasUnsavedChanges: true });
}

export function redoStroke(): void {
  const img = blendStore.getState().redo();
  if (img) blendStore.getState().updateCell(0, { imageData: img, hasUnsavedChanges: true });
}

/** "🔗 Blend Edges": every pair of neighbouring cells meets across its seam. */
export function blendGridEdges(): void {
  const s = blendStore.getState();
  const cells = s.gridTextures.map((c) => (c?.imageData ? { ...c, imageData: copyImage(c.imageData) } : c));
  const at = (r: number, c: number) => cells[r * s.gridCols + c];
  for (let r = 0; r < s.gridRows; r++) {
    for (let c = 0; c < s.gridCols; c++) {
      const here = at(r, c);
      if (!here?.imageData) continue;
      const right = c + 1 < s.gridCols ? at(r, c + 1) : null;
      const below = r + 1 < s.gridRows ? at(r + 1, c) : null;
      if (right?.imageData) blendNeighbourSeam(here.imageData, right.imageData, s.autoSeamBlendWidth, "horizontal");
      if (below?.imageData) blendNeighbourSeam(here.imageData, below.imageData, s.autoSeamBlendWidth, "vertical");
    }
  }
  s.set({ gridTextures: cells.map((c) => (c?.imageData ? { ...c, hasUnsavedChanges: true } : c)) });
}

/** A cell's pixels as they will be written: colour change applied, then the rotation. */
export const cellOutput = (cell: GridCell): Rgba => rotated(withHsv(cell.imageData!, cell.hsvAdjustments), cell.rotation);

/** The cell the save buttons write: B's while B is the edit target, else A's. */
function saveTarget(): { index: number; cell: GridCell } | null {
  const s = blendStore.getState();
  const index = s.selectedTextureForEditing === "B" && s.gridTextures[1]?.imageData ? 1 : 0;
  const cell = s.gridTextures[index];
  return cell?.imageData && cell.path ? { index, cell } : null;
}

/**
 * Shows texture A shifted by half its size so its seams meet in the middle, where the brush
 * blends across them; refused with a warning for textures above the size limit.
 */
export function enterOffsetView(): boolean {
  const s = blendStore.getState();
  const cell = s.gridTextures[0];
  if (!cell?.imageData || s.previewMode === "offset") return false;
  const problem = offsetModeProblem(cell.imageData.width, cell.imageData.height);
  if (problem) {
    useAppStore.getState().addError(problem);
    return false;
  }
  s.updateCell(0, { imageData: shiftHalf(cell.imageData) });
  s.set({ previewMode: "offset" });
  return true;
}

/** Shifts texture A back into place. */
export function leaveOffsetView(): void {
  const s = blendStore.getState();
  if (s.previewMode !== "offset") return;
  const cell = s.gridTextures[0];
  if (cell?.imageData) s.updateCell(0, { imageData: shiftHalf(cell.imageData, true) });
  s.set({ previewMode: "result" });
}

async function writeCell(copy: boolean): Promise<string | null> {
  await queue;
  leaveOffsetView();
  const target = saveTarget();
  if (!target) return null;
  const s = blendStore.getState();
  const out = copy ? seamlessCopyPath(target.cell.path!, !!s.gridTextures[1]?.imageData) : target.cell.path!;
  try {
    await saveRgba(cellOutput(target.cell), out);
    if (!copy) s.updateCell(target.index, { hasUnsavedChanges: false });
    useAppStore.getState().addSuccessMessage(`Saved ${out}`);
    return out;
  } catch (err) {
    useAppStore.getState().addError("Failed to save modified image: " + errorText(err));
    return null;
  }
}

export const saveBlend = () => writeCell(false);
export const saveBlendCopy = () => writeCell(true);

/** "✕ Exit Blend Mode": drops unsaved edits and leaves the tools. */
export function exitBlendMode(): void {
  blendStore.getState().reset();
}
