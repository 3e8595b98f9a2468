// The banner editor that replaces the ESC menu while open: a cell canvas with draw and erase, an
// HSV picker with standard and recent colours, the saved library, import, PNG export and sending
// the picture to the ticked player.
import { useEffect, useRef, useState } from "react";
import { useBannerStore } from "../../stores/useGameStores";
import type { Banner } from "../../stores/bannerStore";
import { BANNER_HEIGHT, BANNER_WIDTH, cellsOfPicture, encodeBanner, importBox, readBannerBmp, type BannerRow, type RgbaPicture } from "./bannerCodec";
import { addRecentColour, hsvToRgb, parseHex, rgbHex, rgbToHsv } from "./colourRules";
import {
  bannerExportName, bannerNameOfFile, cellSizeFor, clampSide, emptyPicture, GRID_LINE_MIN_CELL, IMPORT_EXTENSIONS, paintCell, pictureChanged, pictureRgba, resizePicture, sendCheck,
} from "./bannerEditorRules";
import { HsvPicker } from "./HsvPicker";

const STANDARD_COLOURS = ["#FFFFFF", "#C0C0C0", "#808080", "#FF0000", "#800000", "#FFFF00", "#808000", "#00FF00", "#008000", "#00FFFF", "#008080", "#0000FF", "#000080", "#FF00FF", "#800080", "#FF8000"];
const PANEL = { width: 432, height: 288 };

export interface BannerEditorProps {
  /** The player ticked in the player list, if any. */
  selectedPlayer(): { id: number; alias: string } | null;
  sendBannerTo(playerId: number, bytes: Uint8Array): Promise<void>;
  onClose(): void;
}

type Prompt = { text: string; choices: [string, () => void][] };

/** An image file as RGBA: BMP read directly, other images drawn into at most 128 × 128. */
async function readImageFile(file: File): Promise<RgbaPicture | null> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (/\.bmp$/i.test(file.name)) return readBannerBmp(bytes);
  try {
    const bitmap = await createImageBitmap(new Blob([bytes]));
    const box = importBox(bitmap.width, bitmap.height);
    const canvas = document.createElement("canvas");
    Object.assign(canvas, box);
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.drawImage(bitmap, 0, 0, box.width, box.height);
    const data = ctx.getImageData(0, 0, box.width, box.height).data;
    return { width: box.width, height: box.height, data };
  } catch {
    return null;
  }
}

function downloadPng(rows: BannerRow[], name: string) {
  const pic = pictureRgba(rows);
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, pic.width);
  canvas.height = Math.max(1, pic.height);
  canvas.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(pic.data), pic.width, pic.height), 0, 0);
  const a = document.createElement("a");
  a.href = canvas.toDataURL("image/png");
  a.download = name;
  a.click();
}

function Thumbnail({ banner }: { banner: Banner }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const pic = pictureRgba(banner.pixels);
    const c = ref.current;
    if (!c || pic.width === 0 || pic.height === 0) return;
    c.width = pic.width;
    c.height = pic.height;
    c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(pic.data), pic.width, pic.height), 0, 0);
  }, [banner]);
  return <canvas ref={ref} className="h-6 w-9 border border-gray-700" style={{ imageRendering: "pixelated" }} />;
}

export function BannerEditor({ selectedPlayer, sendBannerTo, onClose }: BannerEditorProps) {
  const store = useBannerStore();
  const [rows, setRows] = useState<BannerRow[]>(() => emptyPicture());
  const [baseline, setBaseline] = useState<BannerRow[]>(() => emptyPicture());
  const [loadedId, setLoadedId] = useState<string | null>(null);
  const [name, setName] = useState("");
  const [tool, setTool] = useState<"Draw" | "Erase">("Draw");
  const [hsv, setHsv] = useState({ h: 0, s: 1, v: 1 });
  const [recent, setRecent] = useState<string[]>([]);
  const [status, setStatus] = useState<string | null>(null);
  const [prompt, setPrompt] = useState<Prompt | null>(null);
  const painting = useRef(false);
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const folderInput = useRef<HTMLInputElement>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const colour = rgbHex(hsvToRgb(hsv.h, hsv.s, hsv.v));
  const width = rows[0]?.length ?? 0;
  const height = rows.length;
  const cell = cellSizeFor(PANEL, width, height);
  const unsaved = pictureChanged(rows, baseline);

  const flash = (text: string, ms: number) => {
    clearTimeout(statusTimer.current);
    setStatus(text);
    statusTimer.current = setTimeout(() => setStatus(null), ms);
  };
  useEffect(() => () => clearTimeout(statusTimer.current), []);

  const load = (pixels: BannerRow[], id: string | null, bannerName: string) => {
    setRows(pixels.map((r) => [...r]));
    setBaseline(pixels);
    setLoadedId(id);
    setName(bannerName);
  };

  // A banner handed over or offered before the editor opened is loaded at once.
  useEffect(() => {
    const pending = useBannerStore.getState().pendingBanner;
    if (pending) {
      load(pending.pixels, null, pending.name);
      useBannerStore.getState().setPendingBanner(null);
    }
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    const canvas = canvasRef.current;
    const ctx = canvas?.getContext("2d");
    if (!canvas || !ctx) return;
    canvas.width = width * cell;
    canvas.height = height * cell;
    ctx.fillStyle = "#111";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    rows.forEach((row, y) =>
      row.forEach((c, x) => {
        if (c) {
          ctx.fillStyle = c;
          ctx.fillRect(x * cell, y * cell, cell, cell);
        } else {
          ctx.fillStyle = "#5a1a4a";
          const dot = Math.max(1, Math.floor(cell / 5));
          ctx.fillRect(x * cell + (cell - dot) / 2, y * cell + (cell - dot) / 2, dot, dot);
        }
      }),
    );
    if (cell >= GRID_LINE_MIN_CELL) {
      ctx.strokeStyle = "rgba(255,255,255,0.08)";
      ctx.beginPath();
      for (let x = 0; x <= width; x++) (ctx.moveTo(x * cell + 0.5, 0), ctx.lineTo(x * cell + 0.5, height * cell));
      for (let y = 0; y <= height; y++) (ctx.moveTo(0, y * cell + 0.5), ctx.lineTo(width * cell, y * cell + 0.5));
      ctx.stroke();
    }
  }, [rows, cell, width, height]);

  const paintAt = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) / cell);
    const y = Math.floor((e.clientY - r.top) / cell);
    setRows((cur) => paintCell(cur, x, y, tool === "Draw" ? colour : null));
  };

  const save = (asNew: boolean) => {
    if (!name.trim()) return flash("Enter a name first", 2000);
    const s = useBannerStore.getState();
    if (loadedId && !asNew) s.updateBanner(loadedId, { name: name.trim(), pixels: rows, width, height });
    else setLoadedId(s.saveBanner(name.trim(), rows, width, height, 1));
    setBaseline(rows);
    const evicted = useBannerStore.getState().lastEvicted;
    flash(evicted.length > 0 ? `Storage full: removed ${evicted.join(", ")}` : "Saved", evicted.length > 0 ? 5000 : 2000);
  };

  const importFiles = async (list: FileList | null, folder: boolean) => {
    const files = [...(list ?? [])].filter((f) => IMPORT_EXTENSIONS.test(f.name));
    if (files.length === 0) return flash(folder ? "No image files found" : "No image files", 2000);
    const read: { name: string; cells: ReturnType<typeof cellsOfPicture> }[] = [];
    for (const f of files) {
      const pic = await readImageFile(f);
      if (pic) read.push({ name: bannerNameOfFile(f.name), cells: cellsOfPicture(pic) });
    }
    if (read.length === 1) {
      setRows(read[0].cells.pixels);
      setName(read[0].name);
      setLoadedId(null);
    } else for (const r of read) useBannerStore.getState().saveBanner(r.name, r.cells.pixels, r.cells.width, r.cells.height, 1);
  };

  const send = () => {
    const check = sendCheck(selectedPlayer());
    if ("error" in check) return flash(check.error, 2000);
    const target = selectedPlayer()!;
    setPrompt({
      text: check.confirm,
      choices: [
        ["Yes", () => {
          setPrompt(null);
          const bytes = encodeBanner(rows);
          console.log("[Banner] Sending", bytes.length, "bytes to", target.alias);
          sendBannerTo(target.id, bytes).then(
            () => flash(`Sent to ${target.alias}`, 3000),
            (err) => flash(`Send failed: ${err instanceof Error ? err.message : String(err)}`, 5000),
          );
        }],
        ["No", () => setPrompt(null)],
      ],
    });
  };

  const close = () => {
    if (!unsaved) return onClose();
    setPrompt({
      text: "You have unsaved changes. Save before closing?",
      choices: [
        ["Save", () => { save(!loadedId); if (name.trim()) onClose(); else setPrompt(null); }],
        ["Discard", onClose],
        ["Cancel", () => setPrompt(null)],
      ],
    });
  };
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.code !== "Escape") return;
      e.stopPropagation();
      e.preventDefault();
      closeRef.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const ask = (b: Banner) =>
    setPrompt({
      text: `Load "${b.name}" and make it active?`,
      choices: [
        ["Yes", () => { load(b.pixels, b.id, b.name); store.setActiveBanner(b.id); setPrompt(null); }],
        ["No", () => setPrompt(null)],
      ],
    });

  const pending = store.pendingBanner;
  return (
    <div data-testid="banner-editor" className="absolute inset-0 z-30 flex items-center justify-center bg-black/60 text-xs text-gray-100">
      <div className="flex max-h-[95%] w-[52rem] max-w-[98%] flex-col gap-2 overflow-auto rounded border border-cyan-500/60 bg-gray-900/95 p-3">
        <div className="flex items-center gap-2">
          <span className="font-bold text-cyan-300">Banner Editor</span>
          {unsaved && <span className="text-amber-300">*unsaved</span>}
          <span className="flex-1" />
          <button type="button" className="btn-neon px-2" onClick={close}>Back</button>
        </div>
        <div className="flex gap-3">
          <div className="flex flex-col gap-2">
            <div className="flex items-center gap-1">
              <input aria-label="Width" className="input-neon w-16" type="number" min={1} max={128} value={width} onChange={(e) => setRows((r) => resizePicture(r, clampSide(Number(e.target.value)), height))} />
              x
              <input aria-label="Height" className="input-neon w-16" type="number" min={1} max={128} value={height} onChange={(e) => setRows((r) => resizePicture(r, width, clampSide(Number(e.target.value))))} />
              <button type="button" className="px-1" onClick={() => setRows(emptyPicture(BANNER_WIDTH, BANNER_HEIGHT))}>18x12</button>
              {(["Draw", "Erase"] as const).map((t) => (
                <button key={t} type="button" className={tool === t ? "btn-neon px-2" : "px-2"} onClick={() => setTool(t)}>{t}</button>
              ))}
              <button type="button" className="px-2" onClick={() => setRows(emptyPicture(width, height))}>clear</button>
            </div>
            <div className="flex items-center justify-center" style={{ width: PANEL.width, height: PANEL.height }}>
              <canvas
                ref={canvasRef}
                data-testid="banner-canvas"
                className="cursor-crosshair"
                onPointerDown={(e) => { painting.current = true; e.currentTarget.setPointerCapture?.(e.pointerId); paintAt(e); }}
                onPointerMove={(e) => painting.current && paintAt(e)}
                onPointerUp={() => (painting.current = false)}
              />
            </div>
            <div className="flex flex-wrap items-center gap-1">
              <input className="input-neon w-32" placeholder="Banner name" value={name} onChange={(e) => setName(e.target.value)} />
              <button type="button" className="btn-neon px-2" onClick={() => save(false)}>{loadedId ? "Update" : "Save"}</button>
              <button type="button" className="btn-neon px-2" onClick={() => save(true)}>As</button>
              <button type="button" className="px-2" onClick={() => fileInput.current?.click()}>Import...</button>
              <button type="button" className="px-2" onClick={() => folderInput.current?.click()}>Import Folder</button>
              <button type="button" className="px-2" onClick={() => downloadPng(rows, bannerExportName(width, height))}>Export...</button>
              <button type="button" className="btn-neon-magenta px-2" onClick={send}>Send</button>
              <input ref={fileInput} type="file" multiple accept=".bmp,.png,.jpg,.jpeg" hidden onChange={(e) => void importFiles(e.target.files, false)} />
              <input ref={folderInput} type="file" hidden {...{ webkitdirectory: "" }} onChange={(e) => void importFiles(e.target.files, true)} />
            </div>
            {status && <div data-testid="banner-status" className="text-amber-300">{status}</div>}
          </div>
          <div className="flex w-60 flex-col gap-2">
            <HsvPicker hsv={hsv} onChange={setHsv} />
            <div className="flex items-center gap-2">
              <span className="inline-block h-5 w-8 border border-gray-500" style={{ background: colour }} />
              <span>{colour}</span>
              <button type="button" className="px-2" title="Add to recent colours" onClick={() => setRecent((r) => addRecentColour(r, colour))}>+</button>
            </div>
            <Swatches colours={STANDARD_COLOURS} onPick={(c) => setHsv(hsvOfHex(c))} />
            {recent.length > 0 && <Swatches colours={recent} onPick={(c) => setHsv(hsvOfHex(c))} />}
            <div className="text-gray-400">Library</div>
            <div className="flex max-h-40 flex-wrap gap-1 overflow-auto">
              {store.savedBanners.length === 0 && <span className="text-gray-500">No banners</span>}
              {store.savedBanners.map((b) => (
                <button key={b.id} type="button" title={b.name} className={`p-0.5 ${b.id === store.activeBannerId ? "outline outline-1 outline-cyan-400" : ""}`} onClick={() => ask(b)}>
                  <Thumbnail banner={b} />
                </button>
              ))}
            </div>
          </div>
        </div>
        {pending && (
          <div data-testid="banner-received" className="flex items-center gap-2 rounded bg-fuchsia-900/60 p-2">
            <span className="font-bold">Banner Received!</span>
            <span>{pending.name}</span>
            <button type="button" className="btn-neon px-2" onClick={() => { load(pending.pixels, null, pending.name); store.setPendingBanner(null); }}>Accept</button>
            <button type="button" className="px-2" onClick={() => store.setPendingBanner(null)}>Dismiss</button>
          </div>
        )}
        {prompt && (
          <div data-testid="banner-prompt" className="flex items-center gap-2 rounded bg-gray-800 p-2">
            <span>{prompt.text}</span>
            {prompt.choices.map(([label, act]) => (
              <button key={label} type="button" className="btn-neon px-2" onClick={act}>{label}</button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}

const hsvOfHex = (hex: string) => rgbToHsv(parseHex(hex) ?? { r: 0, g: 0, b: 0 });

function Swatches({ colours, onPick }: { colours: readonly string[]; onPick(c: string): void }) {
  return (
    <div className="flex flex-wrap gap-0.5">
      {colours.map((c) => (
        <button key={c} type="button" aria-label={c} className="h-4 w-4 border border-gray-700" style={{ background: c }} onClick={() => onPick(c)} />
      ))}
    </div>
  );
}
