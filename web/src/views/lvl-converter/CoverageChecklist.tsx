// "Asset Coverage Checklist": the level's sprites with their mapped, linked or unmapped state,
// previews from the install archives, colour-variant links and the hand-off to the AI generator.
import { useMemo, useState } from "react";
import { useStore } from "zustand";
import type { LvlLevel } from "../../formats/lvl";
import { errorText } from "../../lib/errorText";
import { assetMappingStore, zpkKeyOf } from "../../stores/assetMappingStore";
import { useAppStore } from "../../stores/useAppStore";
import { aiGeneratorStore } from "../ai-generator/aiGeneratorStore";
import {
  aiInputName,
  coverageKey,
  coverageRows,
  DEFAULT_REFERENCES,
  filterRows,
  levelAssets,
  sortRows,
  splitTiers,
  upscaleCost,
  type CoverageFilter,
  type CoverageRow,
  type CoverageSort,
  type PreviewInfo,
  type UpscaleResolution,
} from "./assetCoverage";
import { frameDataUrl, installSprite, previewOf } from "./converterServices";

const FIRST_BATCH = 24;
const SORTS: [CoverageSort, string][] = [["usage", "Usage"], ["name", "Name"], ["archive", "Archive, name"], ["hue", "Colour hue"], ["lightness", "Colour lightness"], ["size", "Size"]];
const FILTERS: [CoverageFilter, string][] = [["all", "All"], ["objects", "Objects"], ["floors", "Floors"]];
const STATE_COLOUR = { mapped: "border-green-500", linked: "border-cyan-400", unmapped: "border-red-500" } as const;

type LinkStep = "off" | "source" | "targets";

export function CoverageChecklist({ level }: { level: LvlLevel }) {
  const mappings = useStore(assetMappingStore, (s) => s.mappings);
  const rows = useMemo(() => coverageRows(levelAssets(level), mappings), [level, mappings]);
  const [filter, setFilter] = useState<CoverageFilter>("all");
  const [sort, setSort] = useState<CoverageSort>("usage");
  const [grid, setGrid] = useState(true);
  const [previews, setPreviews] = useState<Map<string, PreviewInfo>>(new Map());
  const [progress, setProgress] = useState("");
  const [linkStep, setLinkStep] = useState<LinkStep>("off");
  const [source, setSource] = useState<CoverageRow | null>(null);
  const [targets, setTargets] = useState<CoverageRow[]>([]);
  const [transforms, setTransforms] = useState({ hueShift: 0, saturation: 1, brightness: 1 });
  const [references, setReferences] = useState(DEFAULT_REFERENCES);
  const [resolution, setResolution] = useState<UpscaleResolution>("2K");
  const [message, setMessage] = useState("");

  const shown = useMemo(() => sortRows(filterRows(rows, filter), sort, previews), [rows, filter, sort, previews]);
  const tiers = splitTiers(shown);
  const unmappedCount = rows.filter((r) => r.state === "unmapped").length;

  const loadPreviews = async () => {
    const pending = rows.filter((r) => !previews.has(coverageKey(r)));
    const found = new Map(previews);
    const loadOne = async (row: CoverageRow) => {
      setProgress(`Loading ${row.bloName}…`);
      try {
        found.set(coverageKey(row), await previewOf(row.bloName, row.zpkName, row.frame));
      } catch (err) {
        console.warn("[LvlConverter]", errorText(err));
      }
    };
    for (const row of pending.slice(0, FIRST_BATCH)) await loadOne(row);
    setPreviews(new Map(found));
    setProgress(pending.length > FIRST_BATCH ? "Rest loads in background" : "");
    for (const row of pending.slice(FIRST_BATCH)) {
      await loadOne(row);
      setPreviews(new Map(found));
    }
    setProgress("");
  };

  const click = (row: CoverageRow) => {
    if (linkStep === "source") {
      setSource(row);
      setLinkStep("targets");
    } else if (linkStep === "targets" && row !== source) {
      setTargets((t) => (t.includes(row) ? t.filter((x) => x !== row) : [...t, row]));
    }
  };

  const createLinks = () => {
    if (!source) return;
    const store = assetMappingStore.getState();
    const sourceRef = { bloFileName: source.bloName, zpkName: source.zpkName, frameIndex: source.frame };
    const from = source.mapping ? { mappingId: source.mapping.id } : { zpkKey: zpkKeyOf(sourceRef) };
    try {
      for (const t of targets) store.linkAsset(from, { bloFileName: t.bloName, zpkName: t.zpkName, frameIndex: t.frame }, transforms);
      setMessage(`Linked ${targets.length} assets to ${source.zpkName}`);
    } catch (err) {
      setMessage(errorText(err));
    }
    setLinkStep("off");
    setSource(null);
    setTargets([]);
  };

  const sendToAi = async (row: CoverageRow) => {
    try {
      const sprite = await installSprite(row.bloName, row.zpkName);
      const { dataUrl, width, height } = frameDataUrl(sprite, row.frame, row.zpkName);
      aiGeneratorStore.setState({
        inputImage: { url: dataUrl, name: aiInputName(row.bloName, row.zpkName, row.frame), width, height, sourceZpkName: row.zpkName, sourceFrameIndex: row.frame, sourceTotalFrames: sprite.frames.length },
      });
      useAppStore.getState().setActiveView("ai-generator");
    } catch (err) {
      console.error("[LvlConverter]", errorText(err));
      setMessage(errorText(err));
    }
  };

  const chip = (on: boolean) => `rounded px-2 py-0.5 text-xs ${on ? "bg-cyan-700" : "bg-gray-700"}`;
  const cell = (row: CoverageRow) => {
    const preview = previews.get(coverageKey(row));
    const picked = row === source || targets.includes(row);
    return (
      <div
        key={coverageKey(row)}
        className={`flex cursor-pointer flex-col gap-1 rounded border-2 p-1 text-xs ${STATE_COLOUR[row.state]} ${picked ? "bg-cyan-950" : ""} ${grid ? "w-36" : "w-full flex-row items-center"}`}
        data-testid="coverage-row"
        onClick={() => click(row)}
      >
        {preview && <img src={preview.dataUrl} alt="" className="max-h-16 max-w-16 object-contain" />}
        <span className="break-all">
          {row.bloName}:{row.zpkName} [{row.frame}] × {row.count}
        </span>
        <span className={row.state === "unmapped" ? "text-red-300" : "text-green-300"}>
          {row.state}
          {row.linkSource ? ` ← ${row.linkSource}` : ""}
        </span>
        <button className="btn-neon-magenta rounded px-1" onClick={(e) => (e.stopPropagation(), void sendToAi(row))}>
          AI
        </button>
      </div>
    );
  };

  return (
    <div className="card-neon flex flex-col gap-2 rounded p-2" data-testid="coverage-checklist">
      <h2 className="text-lg text-cyan-300">Asset Coverage Checklist</h2>
      <div className="flex flex-wrap items-center gap-2">
        {FILTERS.map(([id, label]) => (
          <button key={id} className={chip(filter === id)} onClick={() => setFilter(id)}>
            {label}
          </button>
        ))}
        <button className={chip(grid)} onClick={() => setGrid(!grid)}>
          {grid ? "Grid" : "List"}
        </button>
        <select className="input-neon rounded px-1 text-xs" value={sort} onChange={(e) => setSort(e.target.value as CoverageSort)}>
          {SORTS.map(([id, label]) => (
            <option key={id} value={id}>
              {label}
            </option>
          ))}
        </select>
        <button className="btn-neon rounded px-2 text-xs" onClick={() => void loadPreviews()}>
          Load Previews
        </button>
        <button className={chip(linkStep !== "off")} onClick={() => (setLinkStep(linkStep === "off" ? "source" : "off"), setSource(null), setTargets([]))}>
          Link mode
        </button>
        {progress && <span className="text-xs text-gray-400">{progress}</span>}
      </div>
      {linkStep !== "off" && (
        <div className="flex flex-wrap items-center gap-2 text-xs">
          <span className="text-amber-300">{linkStep === "source" ? "Click the asset you will upscale (SOURCE)" : "Click assets that are color variations (TARGETS)"}</span>
          <span>Configure Link Transforms:</span>
          {(["hueShift", "saturation", "brightness"] as const).map((key) => (
            <label key={key} className="flex items-center gap-1">
              {key}
              <input className="input-neon w-16 rounded px-1" type="number" step={key === "hueShift" ? 1 : 0.05} value={transforms[key]} onChange={(e) => setTransforms({ ...transforms, [key]: Number(e.target.value) || 0 })} />
            </label>
          ))}
          <button className="btn-neon rounded px-2" disabled={!source || targets.length === 0} onClick={createLinks}>
            Create Links
          </button>
        </div>
      )}
      {message && <div className="text-xs text-cyan-200">{message}</div>}
      <div className="flex flex-wrap items-center gap-2 text-xs text-gray-300">
        <span>AI upscaling estimate:</span>
        <label>
          references <input className="input-neon w-12 rounded px-1" type="number" min={0} value={references} onChange={(e) => setReferences(Math.max(0, Number(e.target.value) || 0))} />
        </label>
        <select className="input-neon rounded px-1" value={resolution} onChange={(e) => setResolution(e.target.value as UpscaleResolution)}>
          <option value="1K">1K</option>
          <option value="2K">2K</option>
          <option value="4K">4K</option>
        </select>
        <span data-testid="coverage-cost">
          unmapped ({unmappedCount}): {upscaleCost(unmappedCount, references, resolution).toFixed(2)} · all ({rows.length}): {upscaleCost(rows.length, references, resolution).toFixed(2)}
        </span>
      </div>
      {tiers.map((tier, i) =>
        tier.length === 0 ? null : (
          <div key={i}>
            <div className="text-xs text-gray-400">Tier {i + 1}</div>
            <div className={grid ? "flex flex-wrap gap-1" : "flex flex-col gap-1"}>{tier.map(cell)}</div>
          </div>
        ),
      )}
    </div>
  );
}
