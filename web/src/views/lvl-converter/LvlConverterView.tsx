// "LVL to IMAP Converter": a legacy level's floors and objects replaced by their mapped HD images,
// compiled into a ".imap" (or exported as JSON), with the checklist of sprites still unmapped.
import { useEffect, useMemo, useState } from "react";
import { useStore } from "zustand";
import { errorText } from "../../lib/errorText";
import { pickOpenFile, pickSaveFile } from "../../services/fileAccess";
import { assetMappingStore } from "../../stores/assetMappingStore";
import { readSetting, writeSetting } from "../../stores/settingsStorage";
import { useAppStore } from "../../stores/useAppStore";
import { CoverageChecklist } from "./CoverageChecklist";
import { createConverterStore, type ConverterState } from "./converterStore";
import { compileMap, readLevel, writeText } from "./converterServices";
import { compileInputOf, conversionJson, exportFileNameOf } from "./lvlConversion";

export const converterStore = createConverterStore({
  read: readSetting,
  write: (key, value) => {
    const refused = writeSetting(key, value);
    if (refused) throw refused;
  },
  mappings: () => assetMappingStore.getState().mappings,
  warn: (text) => console.warn(text),
  logError: (text, err) => console.error(text, err),
});

const useConverter = <T,>(pick: (s: ConverterState) => T) => useStore(converterStore, pick);
const folderOf = (path: string | null) => (path ? path.replace(/[\\/][^\\/]*$/, "") : undefined);

const NUMBER_FIELDS = [
  ["positionScale", "Position scale", 1],
  ["objectScale", "Object scale", 0.01],
  ["objectOffsetX", "Object offset X", 1],
  ["objectOffsetY", "Object offset Y", 1],
  ["floorTileSize", "Floor tile size", 1],
  ["exportZoom", "Export zoom", 0.01],
] as const;

export default function LvlConverterView() {
  const s = useConverter((state) => state);
  const [busy, setBusy] = useState(false);
  const [converted, setConverted] = useState(false);

  // A level chosen earlier is read again when the view opens.
  useEffect(() => {
    const { lvlPath, level } = converterStore.getState();
    if (!lvlPath || level) return;
    converterStore.getState().setStatus("Reloading LVL file...");
    readLevel(lvlPath)
      .then((next) => {
        const kept = converterStore.getState().conversionResult;
        converterStore.setState({ level: next, conversionResult: kept, status: null });
      })
      .catch((err) => {
        console.error("[LvlConverter] Failed to auto-reload LVL file:", err);
        converterStore.getState().clearLevel();
        converterStore.getState().setStatus(null);
      });
  }, []);

  const open = async () => {
    const path = await pickOpenFile({ title: "Open LVL", defaultPath: folderOf(s.lvlPath), filterName: "Morvask Level", extensions: ["lvl"] });
    if (!path) return;
    setBusy(true);
    setConverted(false);
    try {
      converterStore.getState().setLevel(path, await readLevel(path));
    } catch (err) {
      console.error("[LvlConverter] Failed to load LVL file:", err);
      converterStore.getState().setError(errorText(err) || "Failed to load LVL file");
    } finally {
      setBusy(false);
    }
  };

  const compile = async () => {
    const { lvlPath, conversionResult, autoOpen } = converterStore.getState();
    if (!lvlPath || !conversionResult) return;
    setBusy(true);
    try {
      const input = compileInputOf(lvlPath, conversionResult, converterStore.getState(), useAppStore.getState().upscaledAssetsPath);
      await compileMap(input);
      setConverted(true);
      converterStore.getState().setError(null);
      converterStore.getState().setStatus(`Compiled ${input.output_path}`);
      if (autoOpen) {
        useAppStore.getState().setTransient({ pendingMapToLoad: input.output_path });
        useAppStore.getState().setActiveView("map-editor");
      }
    } catch (err) {
      console.error("[LvlConverter] Failed to compile IMAP:", err);
      converterStore.getState().setError(errorText(err) || "Failed to compile IMAP");
    } finally {
      setBusy(false);
    }
  };

  const exportJson = async () => {
    const { lvlPath, conversionResult } = converterStore.getState();
    if (!conversionResult) return;
    try {
      const path = await pickSaveFile({ title: "Export JSON", suggestedName: exportFileNameOf(lvlPath), filterName: "JSON", extensions: ["json"] });
      if (!path) return;
      await writeText(path, conversionJson(lvlPath, conversionResult));
      converterStore.getState().setStatus(`Exported ${path}`);
    } catch (err) {
      console.error("[LvlConverter] Failed to export:", err);
      converterStore.getState().setError(errorText(err) || "Failed to export");
    }
  };

  const result = s.conversionResult;
  const unmapped = useMemo(() => (result ? [...result.unmappedFloors, ...result.unmappedObjects] : []), [result]);
  const button = "btn-neon rounded px-3 py-1 disabled:opacity-50";

  return (
    <div className="flex flex-col gap-3 p-4" data-testid="lvl-converter-view">
      <div>
        <h1 className="text-glow text-xl text-cyan-300">LVL to IMAP Converter</h1>
        <p className="text-sm text-gray-400">Convert Morvask LVL files to IMAP format using asset mappings</p>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <button className={button} disabled={busy} onClick={() => void open()}>
          Open LVL
        </button>
        <span className="text-sm text-gray-300" data-testid="lvl-path">
          {s.lvlPath ?? "No level loaded"}
        </span>
        {s.level && (
          <span className="text-xs text-gray-400">
            v{s.level.version}, {s.level.width} × {s.level.height} tiles, {s.level.entities.length} entities
          </span>
        )}
      </div>
      <div className="grid grid-cols-3 gap-2 text-sm">
        {NUMBER_FIELDS.map(([key, label, step]) => (
          <label key={key} className="flex items-center gap-2">
            <span className="w-32 text-gray-300">{label}</span>
            <input
              className="input-neon w-28 rounded px-1"
              type="number"
              step={step}
              value={s[key]}
              onChange={(e) => converterStore.getState().setNumber(key, Number(e.target.value))}
            />
          </label>
        ))}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <button className={button} disabled={busy || !s.level} onClick={() => (converterStore.getState().convert(), setConverted(false))}>
          Convert LVL using mapped assets
        </button>
        <select className="input-neon rounded px-1" value={s.exportFormat} onChange={(e) => converterStore.getState().setExportFormat(e.target.value as "imap" | "json")}>
          <option value="imap">IMAP</option>
          <option value="json">JSON</option>
        </select>
        <label className="flex items-center gap-1 text-sm">
          <input type="checkbox" checked={s.autoOpen} onChange={(e) => converterStore.getState().setAutoOpen(e.target.checked)} />
          Auto-open in Map Editor
        </label>
        {s.exportFormat === "imap" ? (
          <button className={button} disabled={busy || !result} onClick={() => void compile()}>
            Convert to IMAP
          </button>
        ) : (
          <button className={button} disabled={busy || !result} onClick={() => void exportJson()}>
            Export JSON
          </button>
        )}
        {converted && <span className="text-green-400">✓ Converted!</span>}
      </div>
      {s.status && <div className="text-sm text-cyan-200" data-testid="lvl-converter-status">{s.status}</div>}
      {s.error && <div className="text-sm text-red-400" data-testid="lvl-converter-error">{s.error}</div>}
      {result && (
        <div className="card-neon rounded p-2 text-sm" data-testid="conversion-summary">
          <div>
            {result.floorTiles.length} floor tiles, {result.objects.length} objects ({result.originalWidth} × {result.originalHeight} px, scale {result.scaleFactor})
          </div>
          {unmapped.length > 0 && (
            <div className="mt-2">
              <div className="text-amber-300">These assets were referenced in the LVL but have no upscaled mappings defined:</div>
              <ul className="ml-4 list-disc">
                {unmapped.map((u) => (
                  <li key={`${u.bloName}:${u.zpkName}`}>
                    {u.bloName}:{u.zpkName} × {u.count}
                  </li>
                ))}
              </ul>
            </div>
          )}
        </div>
      )}
      {s.level && (
        <button className={button} onClick={() => converterStore.getState().setShowAssetCoverage(!s.showAssetCoverage)}>
          📋 View Checklist
        </button>
      )}
      {s.level && s.showAssetCoverage && <CoverageChecklist level={s.level} />}
    </div>
  );
}
