// The "Texture Blend" preview: the grid's cells side by side on one canvas, painted with the
// brush, moved with snapping to their neighbours' edges, or scaled.
import { useEffect, useRef, useState } from "react";
import { blendStore, type GridCell } from "../../stores/blendStore";
import { withHsv, type Rgba } from "../../workers/brushKernels";
import { commitStroke, paintCell, paintableCell, setGridDropLocator } from "./blendActions";
import { cellBox, gridCellAt } from "./blendGrid";

const VIEW_W = 640;
const VIEW_H = 480;

function cellCanvas(img: Rgba, cell: GridCell): HTMLCanvasElement {
  const shown = withHsv(img, cell.hsvAdjustments);
  const c = document.createElement("canvas");
  c.width = img.width;
  c.height = img.height;
  c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(shown.data), img.width, img.height), 0, 0);
  return c;
}

/** An offset that lands within the threshold of the neighbour's edge (offset 0) snaps onto it. */
export const snapOffset = (v: number, threshold: number, on: boolean) => (on && Math.abs(v) <= threshold ? 0 : v);

export function BlendCanvas() {
  const s = blendStore();
  const canvas = useRef<HTMLCanvasElement>(null);
  const drag = useRef<{ index: number; kind: "paint" | "move"; x: number; y: number; start: { x: number; y: number } } | null>(null);
  const [space, setSpace] = useState(false);
  const unit = Math.floor(Math.min(VIEW_W / s.gridCols, VIEW_H / s.gridRows));

  useEffect(() => {
    const down = (e: KeyboardEvent) => e.code === "Space" && !(e.target instanceof HTMLInputElement) && (e.preventDefault(), setSpace(true));
    const up = (e: KeyboardEvent) => e.code === "Space" && setSpace(false);
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
    };
  }, []);

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    ctx.imageSmoothingEnabled = false;
    ctx.fillStyle = "#0d0d1a";
    ctx.fillRect(0, 0, VIEW_W, VIEW_H);
    s.gridTextures.forEach((cell, i) => {
      const box = cellBox(i, s.gridCols, unit, cell);
      if (cell?.imageData) {
        ctx.save();
        ctx.translate(box.x + box.w / 2, box.y + box.h / 2);
        ctx.rotate((cell.rotation * Math.PI) / 180);
        ctx.drawImage(cellCanvas(cell.imageData, cell), -box.w / 2, -box.h / 2, box.w, box.h);
        ctx.restore();
      } else {
        ctx.strokeStyle = "#334";
        ctx.strokeRect(box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1);
        ctx.fillStyle = "#556";
        ctx.fillText("Drop or load a texture", box.x + 8, box.y + 16);
      }
      if (s.showSeamGuides) {
        ctx.strokeStyle = `rgba(0, 255, 255, ${s.seamGuideOpacity})`;
        ctx.strokeRect(box.x + 0.5, box.y + 0.5, box.w - 1, box.h - 1);
      }
    });
  }, [s.gridTextures, s.gridCols, s.gridRows, s.showSeamGuides, s.seamGuideOpacity, unit]);

  const toCanvas = (clientX: number, clientY: number) => {
    const rect = canvas.current!.getBoundingClientRect();
    return { x: ((clientX - rect.left) * VIEW_W) / rect.width, y: ((clientY - rect.top) * VIEW_H) / rect.height };
  };
  const hit = (e: React.PointerEvent | React.WheelEvent) => {
    const { x, y } = toCanvas(e.clientX, e.clientY);
    const i = gridCellAt(x, y, s.gridTextures, s.gridCols, unit);
    if (i < 0) return null;
    const box = cellBox(i, s.gridCols, unit, s.gridTextures[i]);
    const img = s.gridTextures[i]?.imageData;
    const px: [number, number] | null = img ? [Math.floor(((x - box.x) / box.w) * img.width), Math.floor(((y - box.y) / box.h) * img.height)] : null;
    return { index: i, x, y, px };
  };

  // Files dropped on the window land in the cell under the drop point.
  useEffect(() => {
    setGridDropLocator((clientX, clientY) => {
      if (!canvas.current) return -1;
      const rect = canvas.current.getBoundingClientRect();
      if (clientX < rect.left || clientY < rect.top || clientX >= rect.right || clientY >= rect.bottom) return -1;
      const { x, y } = toCanvas(clientX, clientY);
      const b = blendStore.getState();
      return gridCellAt(x, y, b.gridTextures, b.gridCols, Math.floor(Math.min(VIEW_W / b.gridCols, VIEW_H / b.gridRows)));
    });
    return () => setGridDropLocator(null);
  }, []);

  const mode = space ? "move" : s.interactionMode;

  const onDown = (e: React.PointerEvent) => {
    const h = hit(e);
    if (!h) return;
    (e.target as Element).setPointerCapture?.(e.pointerId);
    if (mode === "paint" && h.px && paintableCell(h.index)) {
      drag.current = { index: h.index, kind: "paint", x: h.x, y: h.y, start: { x: 0, y: 0 } };
      void paintCell(h.index, [h.px]);
    } else if (mode === "move") {
      const off = s.gridTextures[h.index]?.dragOffset ?? { x: 0, y: 0 };
      drag.current = { index: h.index, kind: "move", x: h.x, y: h.y, start: off };
    }
  };
  const onMove = (e: React.PointerEvent) => {
    const d = drag.current;
    if (!d) return;
    const { x, y } = toCanvas(e.clientX, e.clientY);
    if (d.kind === "paint") {
      const cell = s.gridTextures[d.index];
      const img = cell?.imageData;
      if (!img) return;
      const box = cellBox(d.index, s.gridCols, unit, cell);
      const px = Math.floor(((x - box.x) / box.w) * img.width);
      const py = Math.floor(((y - box.y) / box.h) * img.height);
      if (px >= 0 && py >= 0 && px < img.width && py < img.height) void paintCell(d.index, [[px, py]]);
    } else {
      const nx = snapOffset(d.start.x + x - d.x, s.snapThreshold, s.globalSnapToEdge);
      const ny = snapOffset(d.start.y + y - d.y, s.snapThreshold, s.globalSnapToEdge);
      s.updateCell(d.index, { dragOffset: { x: nx, y: ny } });
    }
  };
  const onUp = () => {
    const d = drag.current;
    drag.current = null;
    if (d?.kind === "paint") commitStroke(d.index);
  };
  const onWheel = (e: React.WheelEvent) => {
    if (mode !== "scale") return;
    const h = hit(e);
    const cell = h ? s.gridTextures[h.index] : null;
    if (!h || !cell) return;
    const k = e.deltaY < 0 ? 1.05 : 1 / 1.05;
    const axis = e.shiftKey ? "both" : s.scaleAxis;
    s.updateCell(h.index, { scale: { x: axis === "y" ? cell.scale.x : cell.scale.x * k, y: axis === "x" ? cell.scale.y : cell.scale.y * k } });
  };

  const selected = s.gridTextures.findIndex((c) => c?.imageData);
  return (
    <div className="flex flex-col gap-2" data-testid="texture-blend">
      <canvas
        ref={canvas}
        width={VIEW_W}
        height={VIEW_H}
        data-testid="blend-canvas"
        className="max-w-full border border-cyan-900"
        style={{ imageRendering: "pixelated", cursor: mode === "paint" ? "crosshair" : mode === "move" ? "move" : "ns-resize" }}
        onPointerDown={onDown}
        onPointerMove={onMove}
        onPointerUp={onUp}
        onPointerLeave={onUp}
        onWheel={onWheel}
      />
      {s.previewMode === "offset" && <span className="text-xs text-cyan-300">Seams centered at 50%, 50%</span>}
      <div className="flex flex-wrap gap-1 text-xs">
        <button type="button" className="btn-neon px-2" onClick={() => s.gridTextures.forEach((c, i) => c && s.updateCell(i, { dragOffset: { x: snapOffset(c.dragOffset.x, s.snapThreshold * 4, true), y: snapOffset(c.dragOffset.y, s.snapThreshold * 4, true) } }))}>
          Quick Snap
        </button>
        <button type="button" className="btn-neon px-2" disabled={selected < 0} onClick={() => s.updateCell(selected, { dragOffset: { x: 0, y: 0 }, scale: { x: 1, y: 1 }, rotation: 0 })}>
          Reset This Cell
        </button>
        <button type="button" className="btn-neon px-2" onClick={() => s.gridTextures.forEach((c, i) => c && s.updateCell(i, { dragOffset: { x: 0, y: 0 }, scale: { x: 1, y: 1 } }))}>
          Reset All Positions
        </button>
        {selected >= 0 && (
          <>
            <button type="button" className="btn-neon px-2" onClick={() => s.updateCell(selected, { rotation: (s.gridTextures[selected]?.rotation ?? 0) + 90 })}>
              ⟳ 90°
            </button>
            <label className="flex items-center gap-1">
              Hue
              <input type="range" min={-180} max={180} value={s.gridTextures[selected]?.hsvAdjustments.hue ?? 0} aria-label="Cell hue"
                onChange={(e) => s.updateCell(selected, { hsvAdjustments: { ...s.gridTextures[selected]!.hsvAdjustments, hue: Number(e.target.value) } })} />
            </label>
          </>
        )}
      </div>
    </div>
  );
}
