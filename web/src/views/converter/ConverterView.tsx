// "Image Converter": pick an image, choose a preset and settings, and turn it into a sprite
// entry of an archive beside it, copied on to the game's folders.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { descriptionProblem, maxColorsProblem, type PendingConversion } from "../../hooks/imageConverter";
import { useImageConverter } from "../../hooks/useImageConverter";
import { listen } from "../../ipc/transport";
import { errorText } from "../../lib/errorText";
import { pickOpenFile } from "../../services/fileAccess";
import { useAppStore } from "../../stores/useAppStore";
import { ConverterPreview } from "./ConverterPreview";
import { CONVERTER_EXTENSIONS, extensionOfPath, installDeveloperHooks, lastBrowseDirectory, loadImagePath } from "./imageInput";
import { optionsWithPreset, presetsStore } from "../../stores/converterPresets";
import { SettingsForm } from "./SettingsForm";
import { blendStore, cellHasPendingEdits } from "../../stores/blendStore";
import { BlendTools } from "./BlendTools";
import { cellOutput, dropOnGrid } from "./blendActions";
import { editedPath, saveRgba, uniquePath } from "./blendFiles";

type ConvertChoice = "A" | "B" | "both";
const fileNameOf = (path: string) => path.split(/[\\/]/).pop() ?? path;

/** Saves the first grid cell with its colour change and rotation applied; returns the new file. */
async function applyCellTransforms(currentFile: string): Promise<string> {
  const s = blendStore.getState();
  const index = s.gridTextures.findIndex((c) => c?.imageData);
  const cell = s.gridTextures[index];
  if (!cell?.imageData) return currentFile;
  const out = await uniquePath(editedPath(currentFile));
  await saveRgba(cellOutput(cell), out);
  const image = cellOutput(cell);
  s.updateCell(index, { imageData: image, hsvAdjustments: { hue: 0, sat: 1, val: 1 }, rotation: 0, hasUnsavedChanges: false });
  return out;
}

/** The first form problem that stops a conversion, or null. */
export function convertProblem(bloFilename: string, category: string, description: string, maxColors = 256): string | null {
  if (bloFilename.trim() === "") return "Please specify a BLO filename";
  if (category.trim() === "") return "Please specify a Category";
  if (description.trim() === "") return "Please specify a ZPK Filename/Description";
  return descriptionProblem(description) ?? maxColorsProblem(maxColors);
}

function useDroppedFiles(onPath: (path: string, position: { x: number; y: number } | null) => void) {
  const [hovering, setHovering] = useState(false);
  useEffect(() => {
    let depth = 0;
    const enter = (e: DragEvent) => {
      e.preventDefault();
      depth++;
      setHovering(true);
    };
    const leave = () => {
      depth = Math.max(0, depth - 1);
      if (depth === 0) setHovering(false);
    };
    const drop = (e: DragEvent) => {
      e.preventDefault();
      depth = 0;
      setHovering(false);
    };
    const over = (e: DragEvent) => e.preventDefault();
    window.addEventListener("dragenter", enter);
    window.addEventListener("dragleave", leave);
    window.addEventListener("dragover", over);
    window.addEventListener("drop", drop);
    let unlisten: (() => void) | null = null;
    let gone = false;
    listen<{ paths: string[]; position?: { x: number; y: number } }>("drag-drop", (e) => {
      setHovering(false);
      const first = (e.payload?.paths ?? []).find((p) => CONVERTER_EXTENSIONS.includes(extensionOfPath(p)));
      const at = e.payload?.position;
      if (first) onPath(first, at && Number.isFinite(at.x) && Number.isFinite(at.y) ? at : null);
    })
      .then((u) => (gone ? u() : (unlisten = u)))
      .catch((err) => console.error("Failed to listen for dropped files:", err));
    return () => {
      gone = true;
      unlisten?.();
      window.removeEventListener("dragenter", enter);
      window.removeEventListener("dragleave", leave);
      window.removeEventListener("dragover", over);
      window.removeEventListener("drop", drop);
    };
  }, [onPath]);
  return hovering;
}

/** A drop on a cell of the blend grid fills that cell; anywhere else it becomes the image to convert. */
function onDroppedFile(path: string, at: { x: number; y: number } | null): void {
  if (at && dropOnGrid(path, at.x, at.y)) return;
  void loadImagePath(path);
}

/** Runs the automatic conversion another view asked for, once per image. */
function useAutoConvert() {
  const converter = useImageConverter();
  const pending = useAppStore((s) => s.autoConvertPending);
  const processing = useAppStore((s) => s.isProcessing);
  const currentFile = useAppStore((s) => s.currentFile);
  const doneFor = useRef<string | null>(null);
  useEffect(() => {
    if (!pending || processing || !currentFile || doneFor.current === currentFile) return;
    doneFor.current = currentFile;
    const app = useAppStore.getState();
    app.setTransient({ autoConvertPending: false });
    void (async () => {
      await new Promise((r) => setTimeout(r, 100));
      const s = useAppStore.getState();
      const problem =
        s.bloFilename.trim() === ""
          ? "Auto-convert failed: No BLO filename set"
          : s.options.category.trim() === ""
            ? "Auto-convert failed: No category set"
            : s.options.description.trim() === ""
              ? "Auto-convert failed: No description set"
              : null;
      if (problem) return s.addError(problem);
      await converter.convertComplete(currentFile, s.options).catch((err) => console.error("Auto-convert failed:", err));
    })();
  }, [pending, processing, currentFile, converter]);
}

export default function ConverterView() {
  const converter = useImageConverter();
  const currentFile = useAppStore((s) => s.currentFile);
  const processing = useAppStore((s) => s.isProcessing);
  const stage = useAppStore((s) => s.conversionStage);
  const pending = useAppStore((s) => s.pendingConversion) as PendingConversion | null;
  const activePreset = useAppStore((s) => s.activePreset);
  const error = useAppStore((s) => s.error);
  const failure = useAppStore((s) => s.conversionFailure);
  const presets = useStore(presetsStore, (s) => s.presets);
  const [typing, setTyping] = useState(false);
  const [tab, setTab] = useState<"convert" | "blend">("convert");
  const [asking, setAsking] = useState(false);
  const [choice, setChoice] = useState<ConvertChoice>("A");
  const blendCells = useStore(blendStore, (b) => b.gridTextures);
  const texturePaths = [useStore(blendStore, (b) => b.textureAPath), useStore(blendStore, (b) => b.textureBPath)];
  const pendingEdits = blendCells.some(cellHasPendingEdits);
  const twoTextures = !!texturePaths[0] && !!texturePaths[1];
  const [typed, setTyped] = useState("");
  const hovering = useDroppedFiles(onDroppedFile);
  useAutoConvert();

  useEffect(() => installDeveloperHooks(window.location.search), []);

  const loadTyped = () => {
    if (typed.trim() === "") return;
    void loadImagePath(typed.trim()).then((ok) => ok && setTyping(false));
  };

  const browse = async () => {
    try {
      const path = await pickOpenFile({ title: "Open image", defaultPath: lastBrowseDirectory(), filterName: "Image Files", extensions: CONVERTER_EXTENSIONS });
      if (path) await loadImagePath(path);
    } catch (err) {
      useAppStore.getState().setError("Failed to open file dialog: " + errorText(err));
    }
  };

  const choosePreset = (id: string) => {
    const app = useAppStore.getState();
    const preset = presets.find((p) => p.id === id);
    if (!preset) return app.setActivePreset(null);
    app.setOptions(optionsWithPreset(app.options, preset));
    app.setActivePreset(preset.id);
    if (app.bloFilename.trim() === "") app.setSetting("bloFilename", preset.prefix);
  };

  const convertOne = async (path: string, override?: { bloFilename: string; description: string }) => {
    const s = useAppStore.getState();
    const bloFilename = override?.bloFilename ?? s.bloFilename;
    const options = override ? { ...s.options, description: override.description } : s.options;
    const problem = convertProblem(bloFilename, options.category, options.description, options.maxColors);
    if (problem) return s.addError(problem);
    await converter.convertComplete(path, options).catch((err) => console.error("Conversion failed:", err));
  };

  const convertChosen = async (first: string) => {
    const { textureAPath: a, textureBPath: b } = blendStore.getState();
    if (!twoTextures || !a || !b || choice === "A") return convertOne(first);
    if (choice === "B") return convertOne(b);
    await convertOne(first);
    const app = useAppStore.getState();
    const saved = app.bloFilename;
    const base = saved.replace(/\.blo$/i, "");
    app.setSetting("bloFilename", base + "_b.blo");
    try {
      await convertOne(b, { bloFilename: base + "_b.blo", description: app.options.description + "_b" });
    } finally {
      useAppStore.getState().setSetting("bloFilename", saved);
    }
  };

  const convert = async () => {
    const s = useAppStore.getState();
    if (!s.currentFile) return;
    if (pendingEdits) return setAsking(true);
    const a = blendStore.getState().textureAPath;
    await convertChosen(twoTextures && a ? a : s.currentFile);
  };

  const answerPending = async (apply: boolean) => {
    setAsking(false);
    const s = useAppStore.getState();
    if (!s.currentFile) return;
    if (!apply) return convertChosen(blendStore.getState().textureAPath ?? s.currentFile);
    let saved: string;
    try {
      saved = await applyCellTransforms(s.currentFile);
    } catch (err) {
      console.error("Failed to apply transforms:", err);
      return s.addError("Failed to apply transforms before conversion");
    }
    await convertChosen(saved);
  };

  return (
    <div className="relative grid h-full grid-cols-[minmax(320px,420px)_1fr] gap-4 p-4" data-view="converter">
      {hovering && (
        <div className="pointer-events-none absolute inset-0 z-50 flex items-center justify-center border-4 border-dashed border-cyan-400 bg-black/60 text-2xl text-cyan-200">
          Drop image to load
        </div>
      )}
      <div className="flex min-h-0 flex-col gap-3 overflow-auto">
        <h1 className="text-glow text-2xl font-bold text-cyan-300">Image Converter</h1>
        <div className="flex gap-1" role="tablist">
          {([["convert", "Convert"], ["blend", "🖌️ Blend Tools"]] as const).map(([id, label]) => (
            <button key={id} type="button" role="tab" aria-selected={tab === id} onClick={() => setTab(id)}
              className={`rounded px-3 py-1 text-sm ${tab === id ? "bg-cyan-500/30 text-cyan-100" : "text-gray-400"}`}>
              {label}
            </button>
          ))}
        </div>
        {tab === "blend" ? <BlendTools onExit={() => setTab("convert")} /> : <>
        <label className="flex items-center gap-2 text-sm">
          Preset:
          <select className="input-neon flex-1 px-2 py-1" value={activePreset ?? ""} disabled={processing} onChange={(e) => choosePreset(e.target.value)}>
            <option value="">Custom</option>
            {presets.map((p) => (
              <option key={p.id} value={p.id} title={p.description}>
                {p.icon} {p.name}
              </option>
            ))}
          </select>
        </label>
        <div className="flex flex-col gap-1">
          <span className="text-xs font-semibold tracking-wide text-gray-400">INPUT FILE</span>
          {typing ? (
            <div className="flex gap-1">
              <input
                className="input-neon flex-1 px-2 py-1 text-sm"
                placeholder="F:/path/to/image.png"
                value={typed}
                data-testid="typed-path"
                onChange={(e) => setTyped(e.target.value)}
                onKeyDown={(e) => e.key === "Enter" && loadTyped()}
              />
              <button type="button" className="btn-neon px-2" title="Load" onClick={loadTyped}>
                ✓
              </button>
            </div>
          ) : (
            <div className="input-neon truncate px-2 py-1 text-sm text-gray-300" title={currentFile ?? ""}>
              {currentFile ?? "Drop file or browse..."}
            </div>
          )}
          <div className="flex gap-1">
            <button type="button" className="btn-neon px-3 py-1 text-sm" disabled={processing} onClick={() => void browse()}>
              Browse
            </button>
            <button type="button" className="btn-neon px-2 py-1 text-sm" title="Type a path" onClick={() => setTyping((t) => !t)}>
              ⌨️
            </button>
          </div>
          {error && <span className="text-xs text-red-400">{error}</span>}
        </div>
        <SettingsForm />
        {stage === "bmp_ready" && pending ? (
          <div className="card-neon flex flex-col gap-2 p-3 text-sm">
            <strong>📋 Scaled BMP Ready for Review</strong>
            <span className="text-gray-400">Review the scaled texture in Texture Blend mode. Blend edges if needed, then click "Continue Conversion" to finish.</span>
            <div className="flex gap-2">
              <button
                type="button"
                className="btn-neon px-3 py-1"
                disabled={processing}
                onClick={() => void converter.continueFromBmp(pending.bmpPath, pending.bloPath, pending.options).catch((err) => console.error(err))}
              >
                ▶ Continue Conversion
              </button>
              <button type="button" className="btn-neon-magenta px-3 py-1" onClick={() => useAppStore.getState().setTransient({ conversionStage: "idle", pendingConversion: null })}>
                ✕ Cancel
              </button>
            </div>
          </div>
        ) : (
          <button type="button" className="btn-neon py-2 text-lg font-semibold" data-testid="convert" disabled={processing || !currentFile} onClick={() => void convert()}>
            {processing ? "⏳ Converting..." : pendingEdits ? <span title="Unsaved HSV/rotation changes will be applied">⚠️ Convert</span> : "Convert"}
          </button>
        )}
        {twoTextures && stage !== "bmp_ready" && (
          <label className="flex flex-col gap-1 text-sm">
            <span>Convert Texture:</span>
            <select className="input-neon px-2 py-1" value={choice} onChange={(e) => setChoice(e.target.value as ConvertChoice)}>
              <option value="A">Texture A</option>
              <option value="B">Texture B</option>
              <option value="both">Both</option>
            </select>
            <span className="text-xs text-gray-400">
              {choice === "both" ? "Will convert both textures separately" : "Will convert: " + fileNameOf((choice === "B" ? texturePaths[1] : texturePaths[0]) ?? "")}
            </span>
          </label>
        )}
        {failure && !processing && (
          <div role="alert" data-testid="conversion-failure" className="card-neon border-red-500 p-2 text-sm text-red-300">
            Conversion failed at "{failure.step}": {failure.text}
          </div>
        )}
        </>}
      </div>
      <ConverterPreview />
      {asking && (
        <div role="dialog" aria-label="Unsaved Changes" className="fixed inset-0 z-50 flex items-center justify-center bg-black/60">
          <div className="card-neon flex max-w-md flex-col gap-3 bg-[#0a0a0f] p-4">
            <strong>⚠️ Unsaved Changes</strong>
            <span className="text-sm">You have pending HSV adjustments or rotations that haven't been applied to the texture.</span>
            <div className="flex flex-wrap gap-2">
              <button type="button" className="btn-neon px-3 py-1" onClick={() => void answerPending(true)}>✓ Apply Changes & Convert</button>
              <button type="button" className="btn-neon px-3 py-1" onClick={() => void answerPending(false)}>Convert Without Changes</button>
              <button type="button" className="btn-neon-magenta px-3 py-1" onClick={() => setAsking(false)}>Cancel</button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
