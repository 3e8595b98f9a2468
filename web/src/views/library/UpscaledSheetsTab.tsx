// The library's "Upscaled Spritesheets" tab: lists upscaled sheets from the sheets folder,
// previews one cell of a chosen sheet and saves it into the upscaled-assets folder.

import { useEffect, useRef, useState } from "react";
import * as fs from "../../ipc/plugins/fs";
import { invoke } from "../../ipc/transport";
import { useAppStore } from "../../stores/useAppStore";
import type { SheetGrid } from "./aiSheets";
import { sheetCellOrigin, sheetCellSize } from "./aiSheets";
import { findSheets, readGrid, saveSheetFrame, storeGrid, type SheetFs } from "./upscaledSheets";

const sheetFs: SheetFs = {
  readDir: (p) => fs.readDir(p),
  mkdir: (p) => fs.mkdir(p, { recursive: true }),
  writeFile: (p, b) => fs.writeFile(p, b),
};

const joinRoot = (root: string, rel: string) => `${root.replace(/[\\/]+$/, "")}/${rel}`;

export function UpscaledSheetsTab() {
  const root = useAppStore((s) => s.upscaledSheetsPath);
  const assets = useAppStore((s) => s.upscaledAssetsPath);
  const categories = useAppStore((s) => s.upscaledAssetCategories);
  const defaultCategory = useAppStore((s) => s.defaultUpscaledAssetCategory);
  const [sheets, setSheets] = useState<string[] | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [image, setImage] = useState<HTMLImageElement | null>(null);
  const [grid, setGrid] = useState<SheetGrid | null>(null);
  const [index, setIndex] = useState(0);
  const [category, setCategory] = useState(defaultCategory);
  const [status, setStatus] = useState("");
  const previewRef = useRef<HTMLCanvasElement | null>(null);

  useEffect(() => {
    if (!root) return;
    findSheets(root, sheetFs).then(setSheets, (err) => setFailure(`Failed to scan directory: ${err instanceof Error ? err.message : String(err)}`));
  }, [root]);

  const choose = async (rel: string) => {
    setChosen(rel);
    setGrid(readGrid(joinRoot(root, rel)));
    setIndex(0);
    const url = await invoke<string>("read_image_as_data_url", { path: joinRoot(root, rel) });
    const img = new Image();
    img.onload = () => setImage(img);
    img.src = url;
  };

  const updateGrid = (patch: Partial<SheetGrid>) => {
    if (!grid || !chosen) return;
    const next = { ...grid, ...patch };
    setGrid(next);
    storeGrid(joinRoot(root, chosen), next);
  };

  const cutCanvas = (x: number, y: number, w: number, h: number) => {
    const c = document.createElement("canvas");
    c.width = Math.max(1, w);
    c.height = Math.max(1, h);
    const ctx = c.getContext("2d")!;
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(image!, x, y, w, h, 0, 0, w, h);
    return c;
  };

  useEffect(() => {
    const canvas = previewRef.current;
    if (!canvas || !image || !grid) return;
    const cell = sheetCellSize(image.naturalWidth, image.naturalHeight, grid);
    const o = sheetCellOrigin(index, grid, cell);
    const scale = 400 / Math.max(cell.width, cell.height);
    canvas.width = Math.round(cell.width * scale);
    canvas.height = Math.round(cell.height * scale);
    const ctx = canvas.getContext("2d")!;
    for (let y = 0; y < canvas.height; y += 8) for (let x = 0; x < canvas.width; x += 8) {
      ctx.fillStyle = ((x + y) / 8) % 2 ? "#2a2a3e" : "#1a1a2e";
      ctx.fillRect(x, y, 8, 8);
    }
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(image, o.x, o.y, cell.width, cell.height, 0, 0, canvas.width, canvas.height);
  }, [image, grid, index]);

  const save = async () => {
    if (!chosen || !image || !grid) return;
    const text = await saveSheetFrame(
      {
        assetsFolder: assets, category, relativePath: chosen, index, image: { width: image.naturalWidth, height: image.naturalHeight }, grid,
        cutPng: async (x, y, w, h) => {
          const blob = await new Promise<Blob | null>((r) => cutCanvas(x, y, w, h).toBlob(r, "image/png"));
          if (!blob) throw new Error("PNG encoding failed");
          return new Uint8Array(await blob.arrayBuffer());
        },
      },
      sheetFs,
    );
    setStatus(text);
    setTimeout(() => setStatus(""), 3000);
  };

  if (!root) return <div className="card-neon p-8 text-center text-gray-400">Set the upscaled sheets folder in Settings to browse upscaled sprite sheets.</div>;
  return (
    <div className="grid grid-cols-[18rem_1fr] gap-4" data-testid="upscaled-sheets">
      <div className="card-neon max-h-[70vh] overflow-auto p-2 text-sm">
        {failure && <p className="text-red-400">{failure}</p>}
        {sheets === null && !failure && <p>Scanning…</p>}
        {sheets?.map((s) => (
          <button key={s} type="button" className={`block w-full truncate text-left ${s === chosen ? "text-cyan-200" : "text-gray-300"}`} onClick={() => void choose(s)}>{s}</button>
        ))}
      </div>
      {grid && chosen && (
        <div className="card-neon p-3 text-sm">
          <div className="mb-2 flex flex-wrap gap-2">
            {(["columns", "rows", "spacing", "gridStartX", "gridStartY"] as const).map((k) => (
              <label key={k}>{k} <input className="input-neon w-16" type="number" value={grid[k] as number} onChange={(e) => updateGrid({ [k]: Number(e.target.value) })} /></label>
            ))}
            <label>cell <input className="input-neon w-16" type="number" aria-label="Cell width" value={grid.scaledSpriteWidth ?? ""} onChange={(e) => updateGrid({ scaledSpriteWidth: Number(e.target.value) || null })} /></label>
            <label>× <input className="input-neon w-16" type="number" aria-label="Cell height" value={grid.scaledSpriteHeight ?? ""} onChange={(e) => updateGrid({ scaledSpriteHeight: Number(e.target.value) || null })} /></label>
          </div>
          <label className="mr-2">Cell <input className="input-neon w-16" type="number" aria-label="Cell index" min={0} value={index} onChange={(e) => setIndex(Math.max(0, Number(e.target.value)))} /></label>
          <select className="input-neon mr-2" aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value)}>
            {categories.map((c) => <option key={c}>{c}</option>)}
          </select>
          <button type="button" className="btn-neon" disabled={!image} onClick={() => void save()}>Save Frame {index + 1}</button>
          {!assets && <p className="text-yellow-400">Configure upscaled assets path in Settings to enable saving.</p>}
          {status && <p data-testid="sheet-save-status">{status}</p>}
          <canvas ref={previewRef} className="mt-2" />
        </div>
      )}
    </div>
  );
}
