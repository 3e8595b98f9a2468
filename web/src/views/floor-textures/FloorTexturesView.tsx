// "Floor Textures": floor texture images laid out on a grid to check how they join, with named
// layouts kept in the page's storage and exported or imported as JSON text.
import { useEffect, useRef, useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickOpenFile } from "../../services/fileAccess";
import { floorTextureStore, type FloorTile } from "../../stores/floorTextureStore";
import { useAppStore } from "../../stores/useAppStore";
import { loadRgba } from "../converter/blendFiles";

const TILE = 64;
const nameOf = (p: string) => p.split(/[\\/]/).pop() ?? p;

function tileCanvas(tile: FloorTile): HTMLCanvasElement | null {
  const img = tile.imageData;
  if (!img) return null;
  const c = document.createElement("canvas");
  c.width = img.width;
  c.height = img.height;
  c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(img.data), img.width, img.height), 0, 0);
  return c;
}

function draw(ctx: CanvasRenderingContext2D, s: ReturnType<typeof floorTextureStore.getState>, pictures: Map<string, HTMLCanvasElement>) {
  const size = TILE * s.zoom;
  ctx.imageSmoothingEnabled = false;
  ctx.fillStyle = "#1a1a2e";
  ctx.fillRect(0, 0, ctx.canvas.width, ctx.canvas.height);
  s.tiles.forEach((tile, i) => {
    const x = (i % s.gridCols) * size, y = Math.floor(i / s.gridCols) * size;
    const picture = pictures.get(tile.id);
    if (picture) ctx.drawImage(picture, x, y, size, size);
    else if (tile.filePath) {
      ctx.fillStyle = "#1a1a3e";
      ctx.fillRect(x, y, size, size);
      ctx.fillStyle = "#8888aa";
      ctx.font = "10px sans-serif";
      ctx.textAlign = "center";
      ctx.fillText("Loading...", x + size / 2, y + size / 2);
    } else {
      ctx.fillStyle = "#0d0d1a";
      ctx.fillRect(x, y, size, size);
      ctx.fillStyle = "#334";
      ctx.fillRect(x + size / 2 - 1, y + size / 2 - size / 8, 2, size / 4);
      ctx.fillRect(x + size / 2 - size / 8, y + size / 2 - 1, size / 4, 2);
      const sel = s.selectedTile;
      if (sel && sel.row === Math.floor(i / s.gridCols) && sel.col === i % s.gridCols) {
        ctx.strokeStyle = "#00ffff";
        ctx.lineWidth = 3;
        ctx.strokeRect(x + 1.5, y + 1.5, size - 3, size - 3);
      }
    }
    if (s.showGrid) {
      ctx.strokeStyle = "rgba(0, 255, 255, 0.2)";
      ctx.lineWidth = 1;
      ctx.strokeRect(x + 0.5, y + 0.5, size - 1, size - 1);
    }
    if (s.showLabels && tile.fileName) {
      let font = 10;
      ctx.font = `${font}px monospace`;
      while (font > 6 && ctx.measureText(tile.fileName).width > size - 4) ctx.font = `${--font}px monospace`;
      ctx.fillStyle = "rgba(0, 0, 0, 0.7)";
      ctx.fillRect(x, y + size - font - 4, size, font + 4);
      ctx.fillStyle = "#00ffff";
      ctx.textAlign = "left";
      ctx.fillText(tile.fileName, x + 2, y + size - 4);
    }
  });
}

export default function FloorTexturesView() {
  const s = floorTextureStore();
  const canvas = useRef<HTMLCanvasElement>(null);
  const [pictures, setPictures] = useState(new Map<string, HTMLCanvasElement>());
  const [exported, setExported] = useState("");
  const [importText, setImportText] = useState("");
  const failed = useRef(new Set<string>());
  const size = TILE * s.zoom;

  useEffect(() => {
    const next = new Map<string, HTMLCanvasElement>();
    for (const t of s.tiles) {
      const c = tileCanvas(t);
      if (c) next.set(t.id, c);
    }
    setPictures(next);
  }, [s.tiles]);

  // Tiles with a path but no pixels (a loaded layout) are read one after the other.
  useEffect(() => {
    const waiting = s.tiles.find((t) => t.filePath && !t.imageData && !failed.current.has(t.filePath));
    if (!waiting) return;
    let stale = false;
    const path = waiting.filePath!;
    loadRgba(path).then(
      (img) => {
        if (stale) return;
        const st = floorTextureStore.getState();
        const i = st.tiles.findIndex((t) => t.id === waiting.id && t.filePath === path);
        if (i >= 0) st.setTile(Math.floor(i / st.gridCols), i % st.gridCols, { imageData: img });
      },
      (err) => {
        console.error(`Failed to load floor texture ${path}:`, err);
        failed.current.add(path);
        if (!stale) floorTextureStore.setState({ tiles: [...floorTextureStore.getState().tiles] });
      },
    );
    return () => {
      stale = true;
    };
  }, [s.tiles]);

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (ctx) draw(ctx, s, pictures);
  });

  const cellAt = (e: React.MouseEvent) => {
    const rect = canvas.current!.getBoundingClientRect();
    const col = Math.floor((e.clientX - rect.left) / size), row = Math.floor((e.clientY - rect.top) / size);
    return row >= 0 && col >= 0 && row < s.gridRows && col < s.gridCols ? { row, col } : null;
  };

  const loadInto = async (row: number, col: number) => {
    try {
      const path = await pickOpenFile({ title: "Load floor texture", filterName: "Images", extensions: ["png", "bmp", "jpg", "jpeg", "gif"] });
      if (!path) return;
      s.setTile(row, col, { filePath: path, fileName: nameOf(path), imageData: null });
      failed.current.delete(path);
    } catch (err) {
      useAppStore.getState().addError("Failed to load image: " + errorText(err));
    }
  };

  const btn = "btn-neon px-2 py-0.5 text-xs";
  const sel = s.selectedTile;
  return (
    <div className="flex h-full flex-col gap-3 p-4" data-view="floor-textures">
      <h1 className="text-glow text-2xl font-bold text-cyan-300">Floor Textures</h1>
      <div className="flex flex-wrap items-center gap-1 text-xs">
        <button type="button" className={btn} onClick={() => s.addColumn("left")}>Add column left</button>
        <button type="button" className={btn} onClick={() => s.addColumn("right")}>Add column right</button>
        <button type="button" className={btn} onClick={() => s.addRow("top")}>Add row top</button>
        <button type="button" className={btn} onClick={() => s.addRow("bottom")}>Add row bottom</button>
        <button type="button" className={btn} onClick={() => s.removeColumn("left")}>Remove column left</button>
        <button type="button" className={btn} onClick={() => s.removeColumn("right")}>Remove column right</button>
        <button type="button" className={btn} onClick={() => s.removeRow("top")}>Remove row top</button>
        <button type="button" className={btn} onClick={() => s.removeRow("bottom")}>Remove row bottom</button>
        <span className="ml-2">{s.gridCols} x {s.gridRows} · zoom {s.zoom}</span>
        <label className="flex items-center gap-1"><input type="checkbox" checked={s.showGrid} onChange={(e) => s.set({ showGrid: e.target.checked })} /> Grid</label>
        <label className="flex items-center gap-1"><input type="checkbox" checked={s.showLabels} onChange={(e) => s.set({ showLabels: e.target.checked })} /> Labels</label>
        <button type="button" className={btn} disabled={!sel} onClick={() => sel && s.clearTile(sel.row, sel.col)}>Clear</button>
        <button type="button" className={btn} onClick={() => s.clearAll()}>Clear All</button>
        <button type="button" className={btn} disabled={!sel} onClick={() => sel && void loadInto(sel.row, sel.col)}>Load image...</button>
      </div>
      <div className="flex flex-wrap items-center gap-2 text-xs">
        <input className="input-neon px-1" aria-label="Map name" value={s.currentMapName} onChange={(e) => s.set({ currentMapName: e.target.value })} />
        <input className="input-neon w-64 px-1" aria-label="Map description" placeholder="Description" value={s.currentMapDescription} onChange={(e) => s.set({ currentMapDescription: e.target.value })} />
        <button type="button" className={btn} onClick={() => s.saveMap()}>💾 Save</button>
        <button type="button" className={btn} onClick={() => setExported(s.exportMap())}>📤 Export</button>
        <button type="button" className={btn} onClick={() => s.importMap(importText) && setImportText("")}>📥 Import</button>
      </div>
      {s.savedMaps.length > 0 && (
        <ul className="flex flex-col gap-1 text-xs" data-testid="saved-layouts">
          {s.savedMaps.map((m) => (
            <li key={m.id} className="flex items-center gap-2">
              <span>{m.name}</span>
              <span className="text-gray-500">{m.gridCols} x {m.gridRows} · {new Date(m.updatedAt).toLocaleString()}</span>
              <button type="button" className={btn} onClick={() => s.loadMap(m.id)}>Load</button>
              <button type="button" className={btn} onClick={() => s.deleteMap(m.id)}>Delete</button>
            </li>
          ))}
        </ul>
      )}
      <div className="flex min-h-0 flex-1 gap-3">
        <div className="min-h-0 flex-1 overflow-auto">
          <canvas
            ref={canvas}
            data-testid="floor-canvas"
            width={s.gridCols * size}
            height={s.gridRows * size}
            onClick={(e) => s.set({ selectedTile: cellAt(e) })}
            onDoubleClick={(e) => {
              const cell = cellAt(e);
              if (cell) void loadInto(cell.row, cell.col);
            }}
            onWheel={(e) => s.setZoom(s.zoom + (e.deltaY < 0 ? 0.25 : -0.25))}
          />
        </div>
        <div className="flex w-80 flex-col gap-2">
          <textarea className="input-neon h-40 p-1 font-mono text-xs" aria-label="Exported layout" readOnly value={exported} />
          <textarea className="input-neon h-40 p-1 font-mono text-xs" aria-label="Layout to import" placeholder="Paste a layout to import" value={importText} onChange={(e) => setImportText(e.target.value)} />
        </div>
      </div>
      <p className="text-xs text-gray-500">Double-click tile to load image • Click to select • Scroll wheel to zoom • Use grid controls to resize</p>
    </div>
  );
}
