// The converter's second tab: brush, edges, techniques, processing path, the grid's tools,
// history and saving of the texture blending tools.
import { useEffect, useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickOpenFile } from "../../services/fileAccess";
import { blendStore, type BrushProcessingMode, type GridSide } from "../../stores/blendStore";
import { useAppStore } from "../../stores/useAppStore";
import { BLEND_MODES, BLEND_TECHNIQUES } from "../../workers/brushKernels";
import {
  blendGridEdges, enterOffsetView, mirrorSeamBrushOn, setMirrorSeamBrush, exitBlendMode, leaveOffsetView, loadSecondTexture, loadTextureInto, redoStroke, saveBlend, saveBlendCopy, undoStroke,
} from "./blendActions";
import { CONVERTER_EXTENSIONS, lastBrowseDirectory } from "./imageInput";

const PRESETS: [string, number, number][] = [["Blend", 35, 0.35], ["Detail", 12, 0.6], ["Eraser", 50, 0.2], ["Soft", 25, 0.12]];
const PATHS: [BrushProcessingMode, string][] = [
  ["auto", "Auto (Best Available)"], ["cpu", "CPU (Basic)"], ["webgl", "WebGL GPU"], ["worker", "Web Worker"], ["native", "Native (Back End)"],
];
const SIDES: GridSide[] = ["left", "right", "top", "bottom"];
const TARGET_TEXT = {
  A: "🔵 Editing A only — B is blend source",
  B: "🟣 Editing B only — A is blend source",
  both: "🟡 Both textures edited at seam edges",
};

async function pick(title: string): Promise<string | null> {
  try {
    return await pickOpenFile({ title, defaultPath: lastBrowseDirectory(), filterName: "Image Files", extensions: CONVERTER_EXTENSIONS });
  } catch (err) {
    useAppStore.getState().addError("Failed to open file dialog: " + errorText(err));
    return null;
  }
}

async function loadOrReport(load: () => Promise<void>) {
  try {
    await load();
  } catch (err) {
    useAppStore.getState().addError("Failed to load image: " + errorText(err));
  }
}

/** Ctrl+Z / Ctrl+Y for history; V, G and B choose the grid tools. */
function useBlendKeys() {
  useEffect(() => {
    const down = (e: KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement) return;
      const s = blendStore.getState();
      if (e.ctrlKey && e.key.toLowerCase() === "z") return void (e.preventDefault(), undoStroke());
      if (e.ctrlKey && e.key.toLowerCase() === "y") return void (e.preventDefault(), redoStroke());
      if (!s.objectBlendMode || e.ctrlKey || e.altKey) return;
      const key = e.key.toLowerCase();
      if (key === "v") s.set({ interactionMode: "move" });
      else if (key === "g") s.set({ interactionMode: "scale" });
      else if (key === "b") s.set({ interactionMode: "paint" });
      else if (s.interactionMode === "scale" && (key === "x" || key === "y")) s.set({ scaleAxis: key });
      else if (s.interactionMode === "scale" && e.key === "Shift") s.set({ scaleAxis: "both" });
    };
    window.addEventListener("keydown", down);
    return () => window.removeEventListener("keydown", down);
  }, []);
}

export function BlendTools({ onExit }: { onExit: () => void }) {
  const s = blendStore();
  const [mirrorOn, setMirrorOn] = useState(mirrorSeamBrushOn);
  const currentFile = useAppStore((a) => a.currentFile);
  useBlendKeys();
  useEffect(() => {
    blendStore.getState().set({ isBlendMode: true });
  }, []);
  const a = s.gridTextures[0];
  const b = s.gridTextures[1];
  const btn = "btn-neon px-2 py-0.5 text-xs";

  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="blend-tools">
      <div className="flex flex-wrap gap-1">
        <button type="button" className={btn} disabled={!currentFile} onClick={() => currentFile && void loadOrReport(() => loadTextureInto(0, currentFile))}>
          Use current image as A
        </button>
        <button type="button" className={btn} onClick={() => void pick("Texture A").then((p) => (p ? loadOrReport(() => loadTextureInto(0, p)) : undefined))}>
          Load A...
        </button>
        <button type="button" className={btn} disabled={!a?.imageData} onClick={() => void pick("Texture B").then((p) => (p ? loadOrReport(() => loadSecondTexture(p)) : undefined))}>
          Load B...
        </button>
      </div>
      <div className="text-xs text-gray-400" data-testid="blend-textures">
        A: {s.textureAPath ?? "none"}
        {s.textureBPath ? ` · B: ${s.textureBPath}` : ""}
      </div>
      {b?.imageData && (
        <label className="flex items-center gap-2 text-xs">
          Edit:
          <select className="input-neon px-1" value={s.selectedTextureForEditing} onChange={(e) => s.set({ selectedTextureForEditing: e.target.value as "A" | "B" | "both" })}>
            <option value="A">A</option>
            <option value="B">B</option>
            <option value="both">Both</option>
          </select>
          <span>{TARGET_TEXT[s.selectedTextureForEditing]}</span>
        </label>
      )}
      <fieldset className="card-neon flex flex-col gap-1 p-2">
        <legend className="text-xs text-cyan-300">Brush</legend>
        <label className="flex items-center gap-2 text-xs">
          Size {s.brushSize}px
          <input type="range" min={5} max={100} value={s.brushSize} aria-label="Brush size" onChange={(e) => s.setBrushSize(Number(e.target.value))} />
        </label>
        <label className="flex items-center gap-2 text-xs">
          Strength {Math.round(s.brushStrength * 100)}%
          <input type="range" min={0} max={100} value={Math.round(s.brushStrength * 100)} aria-label="Brush strength" onChange={(e) => s.setBrushStrength(Number(e.target.value) / 100)} />
        </label>
        <div className="flex flex-wrap gap-1">
          {PRESETS.map(([name, size, strength]) => (
            <button key={name} type="button" className={btn} title={`${size} px at ${Math.round(strength * 100)} %`} onClick={() => (s.setBrushSize(size), s.setBrushStrength(strength))}>
              {name}
            </button>
          ))}
        </div>
        <label className="flex items-center gap-2 text-xs">
          Processing
          <select className="input-neon px-1" aria-label="Processing" value={s.brushProcessingMode} onChange={(e) => s.set({ brushProcessingMode: e.target.value as BrushProcessingMode })}>
            {PATHS.map(([id, label]) => <option key={id} value={id}>{label}</option>)}
          </select>
        </label>
        <label className="flex items-center gap-2 text-xs">
          Blend mode
          <select className="input-neon px-1" value={s.blendMode} onChange={(e) => s.set({ blendMode: e.target.value as typeof s.blendMode })}>
            {BLEND_MODES.map((m) => <option key={m} value={m}>{m}</option>)}
          </select>
        </label>
        <div className="flex flex-wrap gap-1">
          {BLEND_TECHNIQUES.map(([id, label]) => (
            <button key={id} type="button" onClick={() => s.set({ blendTechnique: id })} className={`rounded px-1.5 text-xs ${s.blendTechnique === id ? "bg-cyan-500/30 text-cyan-100" : "text-gray-400"}`}>
              {label}
            </button>
          ))}
        </div>
        <div className="flex flex-wrap gap-2 text-xs">
          {(["blendLeft", "blendRight", "blendTop", "blendBottom"] as const).map((k) => (
            <label key={k} className="flex items-center gap-1">
              <input type="checkbox" checked={s[k]} onChange={(e) => s.set({ [k]: e.target.checked })} />
              {k.slice(5)}
            </label>
          ))}
          <label className="flex items-center gap-1">
            <input type="checkbox" checked={s.blendHorizontal} onChange={(e) => s.setBlendHorizontal(e.target.checked)} /> Horizontal
          </label>
          <label className="flex items-center gap-1">
            <input type="checkbox" checked={s.blendVertical} onChange={(e) => s.setBlendVertical(e.target.checked)} /> Vertical
          </label>
        </div>
      </fieldset>
      <fieldset className="card-neon flex flex-col gap-1 p-2">
        <legend className="text-xs text-cyan-300">Grid {s.gridCols} x {s.gridRows}</legend>
        <div className="grid grid-cols-4 gap-1">
          {SIDES.map((side) => (
            <button key={`add-${side}`} type="button" className={btn} title={`Add cells ${side}`} onClick={() => s.addGridCells(side)}>
              + {side}
            </button>
          ))}
          {SIDES.map((side) => (
            <button key={`remove-${side}`} type="button" className={btn} title={`Remove cells ${side}`} onClick={() => s.removeGridCells(side)}>
              − {side}
            </button>
          ))}
        </div>
        <div className="flex flex-wrap gap-1">
          {([["move", "Move (V)"], ["scale", "Scale (G)"], ["paint", "Brush (B)"]] as const).map(([id, label]) => (
            <button key={id} type="button" onClick={() => s.set({ interactionMode: id })} className={`rounded px-1.5 text-xs ${s.interactionMode === id ? "bg-cyan-500/30 text-cyan-100" : "text-gray-400"}`}>
              {label}
            </button>
          ))}
        </div>
        <label className="flex items-center gap-2 text-xs">
          <input type="checkbox" checked={s.globalSnapToEdge} onChange={(e) => s.set({ globalSnapToEdge: e.target.checked })} /> Snap within
          <input type="number" className="input-neon w-12 px-1" min={1} max={32} value={s.snapThreshold} onChange={(e) => s.setSnapThreshold(Number(e.target.value))} /> px
        </label>
        <label className="flex items-center gap-2 text-xs">
          Seam width
          <input type="number" className="input-neon w-12 px-1" min={4} max={64} value={s.autoSeamBlendWidth} onChange={(e) => s.setAutoSeamBlendWidth(Number(e.target.value))} />
          <button type="button" className={btn} onClick={blendGridEdges}>🔗 Blend Edges</button>
        </label>
      </fieldset>
      <div className="flex flex-wrap items-center gap-2 text-xs">
        <button type="button" className={`${btn} ${mirrorOn ? "bg-cyan-500/30 text-cyan-100" : ""}`} aria-pressed={mirrorOn}
          title="Strokes pull pixels toward their mirror across the enabled edges (CPU)"
          onClick={() => (setMirrorSeamBrush(!mirrorOn), setMirrorOn(!mirrorOn))}>🪞 Mirror Seam</button>
        <label className="flex items-center gap-1">
          <input type="checkbox" aria-label="Offset view" checked={s.previewMode === "offset"} disabled={!a?.imageData}
            onChange={(e) => (e.target.checked ? enterOffsetView() : leaveOffsetView())} /> Offset view
        </label>
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={s.historyEnabled} onChange={(e) => s.set({ historyEnabled: e.target.checked })} /> History
        </label>
        <button type="button" className={btn} disabled={s.historyIndex <= 0} onClick={undoStroke}>Undo</button>
        <button type="button" className={btn} disabled={s.historyIndex >= s.imageHistory.length - 1} onClick={redoStroke}>Redo</button>
      </div>
      <div className="flex flex-wrap gap-1">
        <button type="button" className="btn-neon px-3 py-1" disabled={!a?.path} onClick={() => void saveBlend()}>💾 Save</button>
        <button type="button" className="btn-neon px-3 py-1" disabled={!a?.path} onClick={() => void saveBlendCopy()}>📄 Save Copy</button>
        <button type="button" className="btn-neon-magenta px-3 py-1" onClick={() => (exitBlendMode(), onExit())}>✕ Exit Blend Mode</button>
      </div>
    </div>
  );
}
