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
import { applyResult, CLIP_PRESETS, edgeOffset, exportPlan, zoomAbout, type ClipView } from "./clipOps";
import { ClippingMagicClient } from "./clippingMagicClient";
import { deleteSession, loadRecentSession, saveSession, type ClipSession } from "./clipSession";
import { emptyHistory, record, redo, undo, type MarkHistory } from "./markHistory";
import { DEFAULT_DETECTION, detectObjectsSliced, type DetectedObject } from "./objectDetection";

type BrushMode = "foreground" | "background" | "erase";

interface Masks {
  foreground: Uint8Array;
  background: Uint8Array;
  keep: Uint8Array;
  remove: Uint8Array;
}

const emptyMasks = (n: number): Masks => ({ foreground: new Uint8Array(n), background: new Uint8Array(n), keep: new Uint8Array(n), remove: new Uint8Array(n) });

const KEEP_TINT = [0, 255, 120];
const REMOVE_TINT = [255, 40, 80];

/** The image, with the keep and remove marks tinted over it when given. */
function draw(canvas: HTMLCanvasElement | null, image: RgbaImage | null, marks: Masks | null) {
  if (!canvas || !image) return;
  canvas.width = image.width;
  canvas.height = image.height;
  const data = new Uint8ClampedArray(image.data);
  if (marks) {
    for (let i = 0; i < image.width * image.height; i++) {
      const tint = marks.keep[i] ? KEEP_TINT : marks.remove[i] ? REMOVE_TINT : null;
      if (!tint) continue;
      for (let c = 0; c < 3; c++) data[i * 4 + c] = (data[i * 4 + c] + tint[c]) >> 1;
      data[i * 4 + 3] = 255;
    }
  }
  canvas.getContext("2d")?.putImageData(new ImageData(data, image.width, image.height), 0, 0);
}

const isTyping = (t: EventTarget | null) => {
  const el = t as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT");
};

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
  const [detecting, setDetecting] = useState(false);
  const [showOriginal, setShowOriginal] = useState(false);
  const [offered, setOffered] = useState<ClipSession | null>(null);
  const [view, setView] = useState<ClipView>({ zoom: 1, pan: { x: 0, y: 0 } });
  const [spaceHeld, setSpaceHeld] = useState(false);
  // Bumped when a stroke ends, since strokes paint the hint masks in place.
  const [marksVersion, setMarksVersion] = useState(0);
  // The automatic separation's background, cleared from the objects found by Re-detect.
  const [separationMask, setSeparationMask] = useState<Uint8Array | null>(null);
  const panFrom = useRef<{ x: number; y: number; pan: { x: number; y: number } } | null>(null);
  const viewportRef = useRef<HTMLDivElement | null>(null);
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
    setSeparationMask(null);
    setView({ zoom: 1, pan: { x: 0, y: 0 } });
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

  // The session as it stands, for the saves below; null until an image and masks exist.
  const sessionNow = useRef<(() => Promise<void>) | null>(null);
  sessionNow.current =
    source && masks
      ? () =>
          saveSession({
            imageData: new Uint8ClampedArray(source.data), imageWidth: source.width, imageHeight: source.height, sourceFilePath: sourcePath,
            foregroundMask: masks.foreground.slice(), backgroundMask: masks.background.slice(), userKeepHints: masks.keep.slice(), userRemoveHints: masks.remove.slice(),
            brushMode, brushSize, zoom: view.zoom, pan: view.pan, sensitivity, edgeSmoothing, fillThreshold,
          }).catch((err) => console.warn("Failed to save session:", err))
      : null;

  // Saved at once when an image arrives, then 1 s after the last change, and once more on leaving.
  useEffect(() => {
    void sessionNow.current?.();
  }, [source]);
  useEffect(() => {
    if (!source || !masks) return;
    const timer = setTimeout(() => void sessionNow.current?.(), 1000);
    return () => clearTimeout(timer);
  }, [source, sourcePath, masks, marksVersion, brushMode, brushSize, view, sensitivity, edgeSmoothing, fillThreshold]);
  useEffect(() => () => void sessionNow.current?.(), []);

  useEffect(
    () => draw(canvasRef.current, showOriginal || !result ? source : result, showOriginal ? masks : null),
    [source, result, showOriginal, masks, marksVersion],
  );

  // Space held turns dragging into panning.
  useEffect(() => {
    const down = (e: KeyboardEvent) => {
      if (e.code !== "Space" || isTyping(e.target)) return;
      e.preventDefault();
      setSpaceHeld(true);
    };
    const up = (e: KeyboardEvent) => {
      if (e.code !== "Space") return;
      setSpaceHeld(false);
      // Keeps a focused button from taking the key as a click.
      if (!isTyping(e.target)) e.preventDefault();
    };
    const blur = () => setSpaceHeld(false);
    window.addEventListener("keydown", down);
    window.addEventListener("keyup", up);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("keydown", down);
      window.removeEventListener("keyup", up);
      window.removeEventListener("blur", blur);
    };
  }, []);

  // Wheel zoom about the cursor; a native listener, since React's wheel listener is passive.
  useEffect(() => {
    const viewport = viewportRef.current;
    if (!viewport) return;
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const rect = viewport.getBoundingClientRect();
      setView((v) => zoomAbout(v, e.deltaY < 0 ? 1.25 : 0.8, { x: e.clientX - rect.left, y: e.clientY - rect.top }));
    };
    viewport.addEventListener("wheel", onWheel, { passive: false });
    return () => viewport.removeEventListener("wheel", onWheel);
  }, [source]);

  const zoomCentre = (factor: number) => {
    const rect = viewportRef.current?.getBoundingClientRect();
    setView((v) => zoomAbout(v, factor, { x: (rect?.width ?? 0) / 2, y: (rect?.height ?? 0) / 2 }));
  };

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
      setSeparationMask(sep.backgroundMask);
      setStatus(`Separated ${sep.objectCount} objects`);
      await preview(next);
    } catch (err) {
      console.error("[ClippingMagic] separation failed:", err);
    } finally {
      setProcessing(false);
    }
  };

  const pointerDown = (event: React.PointerEvent<HTMLCanvasElement>) => {
    if (spaceHeld) {
      event.currentTarget.setPointerCapture?.(event.pointerId);
      panFrom.current = { x: event.clientX, y: event.clientY, pan: view.pan };
      return;
    }
    paint(event);
  };

  const pointerMove = (event: React.PointerEvent<HTMLCanvasElement>) => {
    const from = panFrom.current;
    if (from) {
      setView((v) => ({ ...v, pan: { x: from.pan.x + event.clientX - from.x, y: from.pan.y + event.clientY - from.y } }));
      return;
    }
    if (!spaceHeld) paint(event);
  };

  const pointerUp = () => {
    if (panFrom.current) {
      panFrom.current = null;
      return;
    }
    endStroke();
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
    setMarksVersion((v) => v + 1);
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
      if (isTyping(e.target)) return;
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

  const detect = async () => {
    const target = result ?? source;
    if (!target) return;
    setDetecting(true);
    try {
      setObjects(await detectObjectsSliced(target, DEFAULT_DETECTION, { random: Math.random, progress: setStatus, separationMask }));
    } finally {
      setDetecting(false);
    }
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
    setView({ zoom: s.zoom || 1, pan: s.pan ?? { x: 0, y: 0 } });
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
        <button type="button" className="btn-neon" disabled={!source || detecting} onClick={() => void detect()}>Re-detect</button>
        <button type="button" className="btn-neon" disabled={!objects.length || !sourcePath} onClick={() => void exportObjects()}>Export Objects</button>
        <button type="button" className="btn-neon-magenta" disabled={!result} onClick={() => void apply()}>Apply Result</button>
      </div>
      {processing && <p className="text-sm text-cyan-200">Processing preview...</p>}
      {status && <p className="text-sm" data-testid="clip-status">{status}</p>}
      {objects.length > 0 && <p className="text-sm" data-testid="clip-objects">{objects.length} objects</p>}
      <div className="mb-2 flex items-center gap-2 text-xs text-gray-400">
        <button type="button" className="btn-neon px-2" aria-label="Zoom out" onClick={() => zoomCentre(0.8)}>−</button>
        <span data-testid="clip-zoom">{Math.round(view.zoom * 100)}%</span>
        <button type="button" className="btn-neon px-2" aria-label="Zoom in" onClick={() => zoomCentre(1.25)}>+</button>
        <button type="button" className="btn-neon px-2" onClick={() => setView({ zoom: 1, pan: { x: 0, y: 0 } })}>1:1</button>
        <span>Wheel to zoom, hold Space and drag to pan</span>
      </div>
      <div
        ref={viewportRef}
        data-testid="clip-viewport"
        className="relative h-[70vh] overflow-hidden border border-cyan-900"
        style={{ cursor: spaceHeld ? (panFrom.current ? "grabbing" : "grab") : "crosshair" }}
      >
        <canvas
          ref={canvasRef}
          data-testid="clip-canvas"
          className="absolute left-0 top-0"
          style={{ imageRendering: "pixelated", transformOrigin: "0 0", transform: `translate(${view.pan.x}px, ${view.pan.y}px) scale(${view.zoom})` }}
          onPointerMove={pointerMove}
          onPointerDown={pointerDown}
          onPointerUp={pointerUp}
        />
      </div>
    </div>
  );
}
