// The "image-tools" view (Clipping Magic): cut a render out of its background with keep and
// remove marks, grow or shrink the edge, find the separate objects and export them, or write
// the result back over the source with a backup.

import { useCallback, useEffect, useRef, useState } from "react";
import * as fs from "../../ipc/plugins/fs";
import { invoke } from "../../ipc/transport";
import { pickOpenFile } from "../../services/fileAccess";
import { appStore } from "../../stores/appStore";
import { useAppStore } from "../../stores/useAppStore";
import type { RgbaImage } from "../../lib/pixels";
import { browserCodec } from "../../lib/imageCodec";
import { applyResult, CLIP_PRESETS, edgeOffset, exportPlan } from "./clipOps";
import { ClippingMagicClient } from "./clippingMagicClient";
import { deleteSession, loadRecentSession, saveSession, type ClipSession } from "./clipSession";
import { emptyHistory, record, redo, undo, type MarkHistory } from "./markHistory";
import { DEFAULT_DETECTION, detectObjects, type DetectedObject } from "./objectDetection";

type BrushMode = "foreground" | "background" | "erase";

interface Masks {
  foreground: Uint8Array;
  background: Uint8Array;
  keep: Uint8Array;
  remove: Uint8Array;
}

const emptyMasks = (n: number): Masks => ({ foreground: new Uint8Array(n), background: new Uint8Array(n), keep: new Uint8Array(n), remove: new Uint8Array(n) });

function draw(canvas: HTMLCanvasElement | null, image: RgbaImage | null) {
  if (!canvas || !image) return;
  canvas.width = image.width;
  canvas.height = image.height;
  canvas.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
}

export default function ImageToolsView() {
  const clientRef = useRef<ClippingMagicClient | null>(null);
  const canvasRef = useRef<HTMLCanvasElement | null>(null);
  const [source, setSource] = useState<RgbaImage | null>(null);
  const [sourcePath, setSourcePath] = useState<string | null>(null);
  const [result, setResult] = useState<RgbaImage | null>(null);
  const [masks, setMasks] = useState<Masks | null>(null);
  const [brushMode, setBrushMode] = useState<BrushMode>("foreground");
  const [brushSize, setBrushSize] = useState(20);
  const [sensitivity, setSensitivity] = useState(50);
  const [edgeSmoothing, setEdgeSmoothing] = useState(0);
  const [fillThreshold, setFillThreshold] = useState(60);
  const [offset, setOffset] = useState(0);
  const [objects, setObjects] = useState<DetectedObject[]>([]);
  const [status, setStatus] = useState("");
  const [processing, setProcessing] = useState(false);
  const [showOriginal, setShowOriginal] = useState(false);
  const [offered, setOffered] = useState<ClipSession | null>(null);
  const pendingImage = useAppStore((s) => s.pendingImageToolsImage);
  const historyRef = useRef<MarkHistory>(emptyHistory());

  const client = () => (clientRef.current ??= new ClippingMagicClient());
  useEffect(() => () => clientRef.current?.terminate(), []);

  const loadImage = useCallback(async (image: RgbaImage, path: string | null) => {
    await deleteSession().catch(() => {});
    setSource(image);
    setSourcePath(path);
    setResult(null);
    setObjects([]);
    const fresh = emptyMasks(image.width * image.height);
    historyRef.current = record(emptyHistory(), fresh);
    setMasks(fresh);
  }, []);

  useEffect(() => {
    if (typeof pendingImage !== "string" || !pendingImage) return;
    appStore.getState().setTransient({ pendingImageToolsImage: null });
    browserCodec.decode(pendingImage).then((img) => loadImage(img, null), (err) => console.error("Failed to load image:", err));
  }, [pendingImage, loadImage]);

  useEffect(() => {
    loadRecentSession().then(setOffered, () => {});
  }, []);

  // Saved at once, then 1 s after the last change.
  useEffect(() => {
    if (!source || !masks) return;
    const save = () =>
      saveSession({
        imageData: new Uint8ClampedArray(source.data), imageWidth: source.width, imageHeight: source.height, sourceFilePath: sourcePath,
        foregroundMask: masks.foreground, backgroundMask: masks.background, userKeepHints: masks.keep, userRemoveHints: masks.remove,
        brushMode, brushSize, zoom: 1, pan: { x: 0, y: 0 }, sensitivity, edgeSmoothing, fillThreshold,
      }).catch((err) => console.warn("Failed to save session:", err));
    const timer = setTimeout(save, 1000);
    return () => clearTimeout(timer);
  }, [source, sourcePath, masks, brushMode, brushSize, sensitivity, edgeSmoothing, fillThreshold]);

  useEffect(() => draw(canvasRef.current, showOriginal || !result ? source : result), [source, result, showOriginal]);

  const browse = async () => {
    const path = await pickOpenFile({ title: "Select Image", filterName: "Images", extensions: ["png", "jpg", "jpeg", "webp", "gif", "bmp"] });
    if (!path) return;
    try {
      const url = await invoke<string>("read_image_as_data_url", { path });
      await loadImage(await browserCodec.decode(url), path);
    } catch (err) {
      console.error("Failed to load image:", err);
    }
  };

  const preview = async (m: Masks = masks!) => {
    if (!source) return;
    setProcessing(true);
    try {
      const refined = await client().request<{ foregroundMask: Uint8Array; backgroundMask: Uint8Array }>("refineHints", {
        imageData: source, foregroundMask: m.foreground, backgroundMask: m.background, keepHints: m.keep, removeHints: m.remove,
        colorThreshold: 10 + sensitivity * 0.5, maxDistance: 12, edgeThreshold: 40,
      });
      const cut = await client().request<RgbaImage>("removeBackground", {
        imageData: source, foregroundMask: refined.foregroundMask, backgroundMask: refined.backgroundMask,
        options: { featherRadius: edgeSmoothing, edgeRefine: edgeSmoothing > 0, fillThreshold, hardEdges: true, fillHoles: true },
      });
      setResult(offset ? edgeOffset(cut, offset) : cut);
    } catch (err) {
      console.error("[ClippingMagic] preview failed:", err);
    } finally {
      setProcessing(false);
    }
  };

  const autoSeparate = async () => {
    if (!source) return;
    setProcessing(true);
    try {
      const sep = await client().request<{ foregroundMask: Uint8Array; backgroundMask: Uint8Array; objectCount: number }>("separateObjects", {
        imageData: source, options: { colorClusters: 5, minObjectSize: 500 },
      });
      const next = { ...masks!, foreground: sep.foregroundMask, background: sep.backgroundMask };
      setMasks(next);
      setStatus(`Separated ${sep.objectCount} objects`);
      await preview(next);
    } catch (err) {
      console.error("[ClippingMagic] separation failed:", err);
    } finally {
      setProcessing(false);
    }
  };

  const paint = (event: React.PointerEvent<HTMLCanvasElement>) => {
    if (!source || !masks || event.buttons !== 1) return;
    const rect = event.currentTarget.getBoundingClientRect();
    const cx = Math.floor(((event.clientX - rect.left) / rect.width) * source.width);
    const cy = Math.floor(((event.clientY - rect.top) / rect.height) * source.height);
    const r = brushSize / 2;
    for (let y = Math.max(0, Math.floor(cy - r)); y <= Math.min(source.height - 1, cy + r); y++) {
      for (let x = Math.max(0, Math.floor(cx - r)); x <= Math.min(source.width - 1, cx + r); x++) {
        if ((x - cx) ** 2 + (y - cy) ** 2 > r * r) continue;
        const i = y * source.width + x;
        masks.keep[i] = brushMode === "foreground" ? 1 : 0;
        masks.remove[i] = brushMode === "background" ? 1 : 0;
      }
    }
  };

  const endStroke = () => {
    if (!masks) return;
    historyRef.current = record(historyRef.current, masks);
    void preview();
  };

  const restoreMarks = (step: ReturnType<typeof undo>) => {
    historyRef.current = step.history;
    if (!step.snapshot || !masks) return;
    const next = { ...masks, keep: step.snapshot.keep.slice(), remove: step.snapshot.remove.slice() };
    setMasks(next);
    void preview(next);
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const t = e.target as HTMLElement | null;
      if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT")) return;
      const mod = e.ctrlKey || e.metaKey;
      if (mod && e.key.toLowerCase() === "z") restoreMarks(undo(historyRef.current));
      else if (mod && e.key.toLowerCase() === "y") restoreMarks(redo(historyRef.current));
      else if (!mod && e.key.toLowerCase() === "f") setBrushMode("foreground");
      else if (!mod && e.key.toLowerCase() === "b") setBrushMode("background");
      else if (!mod && e.key.toLowerCase() === "e") setBrushMode("erase");
      else return;
      e.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  const detect = () => {
    const target = result ?? source;
    if (!target) return;
    setObjects(detectObjects(target, DEFAULT_DETECTION, { random: Math.random, progress: setStatus }));
  };

  const exportObjects = async () => {
    if (!sourcePath || !objects.length) return;
    try {
      const plan = exportPlan(sourcePath, objects, new Date().toISOString());
      if (!(await fs.exists(plan.folder))) await fs.mkdir(plan.folder, { recursive: true });
      for (let n = 0; n < plan.files.length; n++) {
        setStatus(`Exporting object ${n + 1} of ${plan.files.length}...`);
        const blob = await browserCodec.toBlob(plan.files[n].object.imageData);
        await fs.writeFile(plan.files[n].path, new Uint8Array(await blob.arrayBuffer()));
      }
      await fs.writeTextFile(plan.manifestPath, plan.manifest);
      setStatus(plan.doneText);
      setTimeout(() => setStatus(""), 3000);
    } catch (err) {
      console.error("Failed to export objects:", err);
      setStatus(`Error: ${err instanceof Error ? err.message : String(err)}`);
      setTimeout(() => setStatus(""), 5000);
    }
  };

  const apply = async () => {
    if (!result) return;
    if (sourcePath) {
      try {
        const png = new Uint8Array(await (await browserCodec.toBlob(result)).arrayBuffer());
        const done = await applyResult(sourcePath, png, {
          exists: (p) => fs.exists(p), copy: (a, b) => fs.copyFile(a, b), write: (p, bytes) => fs.writeFile(p, bytes),
        });
        console.log(`Saved: ${done.path} (original backed up to ${done.backups[0]})`);
        setSourcePath(done.path);
      } catch (err) {
        console.error("Failed to save file:", err);
      }
    }
    setSource(result);
    setResult(null);
  };

  const restore = (s: ClipSession) => {
    setSource({ data: s.imageData, width: s.imageWidth, height: s.imageHeight });
    setSourcePath(s.sourceFilePath);
    setMasks({ foreground: s.foregroundMask, background: s.backgroundMask, keep: s.userKeepHints, remove: s.userRemoveHints });
    setBrushMode(s.brushMode);
    setBrushSize(s.brushSize);
    setSensitivity(s.sensitivity);
    setEdgeSmoothing(s.edgeSmoothing);
    setFillThreshold(s.fillThreshold);
    setOffered(null);
  };

  return (
    <div className="p-6 text-gray-100" data-testid="image-tools">
      <h1 className="text-glow mb-3 text-2xl text-cyan-300">Clipping Magic</h1>
      {offered && !source && (
        <div className="card-neon mb-3 p-3 text-sm">
          Restore previous session?
          <button type="button" className="btn-neon ml-2" onClick={() => restore(offered)}>Restore</button>
          <button type="button" className="btn-neon ml-2" onClick={() => { void deleteSession(); setOffered(null); }}>Start New</button>
        </div>
      )}
      <div className="mb-3 flex flex-wrap items-center gap-2 text-sm">
        <button type="button" className="btn-neon" onClick={browse}>Browse Image...</button>
        <select className="input-neon" title="Apply a preset combination of detection settings" value="" onChange={(e) => {
          const p = CLIP_PRESETS.find((x) => x.name === e.target.value);
          if (!p) return;
          setSensitivity(p.sensitivity); setFillThreshold(p.fillThreshold); setEdgeSmoothing(p.edgeSmoothing); setOffset(p.edgeOffset);
        }}>
          <option value="">Preset…</option>
          {CLIP_PRESETS.map((p) => <option key={p.name} value={p.name} title={p.tooltip}>{p.name}</option>)}
        </select>
        {(["foreground", "background", "erase"] as const).map((m) => (
          <button key={m} type="button" className={brushMode === m ? "btn-neon-magenta" : "btn-neon"} onClick={() => setBrushMode(m)}>
            {m === "foreground" ? "Keep (F)" : m === "background" ? "Remove (B)" : "Erase (E)"}
          </button>
        ))}
        <label>Brush <input type="range" min={5} max={100} value={brushSize} onChange={(e) => setBrushSize(Number(e.target.value))} /></label>
        <label>Sensitivity <input type="range" min={0} max={100} value={sensitivity} onChange={(e) => setSensitivity(Number(e.target.value))} /></label>
        <label title="Detection aggressiveness — auto-applies on release">Fill <input type="range" min={0} max={100} value={fillThreshold} onChange={(e) => setFillThreshold(Number(e.target.value))} onPointerUp={() => void preview()} /></label>
        <label>Smoothing <input type="range" min={0} max={10} value={edgeSmoothing} onChange={(e) => setEdgeSmoothing(Number(e.target.value))} /></label>
        <label>Edge offset <input type="range" min={-20} max={20} value={offset} onChange={(e) => setOffset(Number(e.target.value))} /></label>
      </div>
      <div className="mb-3 flex flex-wrap gap-2 text-sm">
        <button type="button" className="btn-neon" disabled={!source} onClick={() => void preview()}>Preview</button>
        <button type="button" className="btn-neon" disabled={!source} onClick={() => void autoSeparate()}>Auto Separate</button>
        <button type="button" className="btn-neon" onClick={() => setShowOriginal(!showOriginal)}>{showOriginal ? "Preview" : "Original + Marks"}</button>
        <button type="button" className="btn-neon" disabled={!source} onClick={detect}>Re-detect</button>
        <button type="button" className="btn-neon" disabled={!objects.length || !sourcePath} onClick={() => void exportObjects()}>Export Objects</button>
        <button type="button" className="btn-neon-magenta" disabled={!result} onClick={() => void apply()}>Apply Result</button>
      </div>
      {processing && <p className="text-sm text-cyan-200">Processing preview...</p>}
      {status && <p className="text-sm" data-testid="clip-status">{status}</p>}
      {objects.length > 0 && <p className="text-sm" data-testid="clip-objects">{objects.length} objects</p>}
      <canvas ref={canvasRef} className="max-h-[70vh] max-w-full border border-cyan-900" style={{ imageRendering: "pixelated" }} onPointerMove={paint} onPointerDown={paint} onPointerUp={endStroke} />
    </div>
  );
}
