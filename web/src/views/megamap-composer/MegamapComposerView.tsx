// "Megamap Composer": several legacy maps stitched onto one 2048 × 2048 sheet. Maps are picked
// from the install folder, arranged, trimmed and erased on the sheet canvas, measured against the
// sheet's budgets, and built into a level, object file and radar pictures.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { pickDirectory } from "../../services/fileAccess";
import { FLOOR_BUDGET, WARP_FIELD_CAP } from "../../megamap/megamapTables";
import { gaugeColour, megaMapDefRow, NO_LIO_FOUND } from "./composerRules";
import { createComposerStore, TOUR_DONE_KEY } from "./composerStore";
import { pageComposerDeps } from "./composerServices";
import { SheetCanvas } from "./SheetCanvas";
import { readSetting, writeSetting } from "../../stores/settingsStorage";
import { ComposerTour } from "./ComposerTour";

export const composerStore = createComposerStore(pageComposerDeps);

const DOT = { "same-name .lio": "bg-green-400", "reverse-lookup via zone .cfg": "bg-cyan-400", "known odd pair": "bg-amber-400" } as const;
const BAR = { red: "bg-red-500", amber: "bg-amber-400", green: "bg-green-500" } as const;
const isTyping = (t: EventTarget | null) => t instanceof HTMLElement && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable);

function Gauge({ label, value, cap, warnAt, text }: { label: string; value: number; cap: number; warnAt: number; text: string }) {
  const colour = gaugeColour(value, cap, warnAt);
  return (
    <div className="text-xs" data-testid={`gauge-${label}`}>
      <div className="flex justify-between">
        <span>{label}</span>
        <span>{text}</span>
      </div>
      <div className="h-2 rounded bg-gray-800">
        <div className={`h-2 rounded ${BAR[colour]}`} style={{ width: `${Math.min(100, (value / cap) * 100)}%` }} />
      </div>
    </div>
  );
}

export default function MegamapComposerView() {
  const s = useStore(composerStore, (state) => state);
  const [tourOpen, setTourOpen] = useState(() => readSetting(TOUR_DONE_KEY) !== "true");

  useEffect(() => {
    if (!composerStore.getState().primaryRoot) void composerStore.getState().loadRoots();
  }, []);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isTyping(e.target)) return;
      const st = composerStore.getState();
      const step = e.shiftKey ? 16 : 1;
      const arrows: Record<string, [number, number]> = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
      if (arrows[e.key] && st.selectedPieceId) {
        e.preventDefault();
        st.nudgeSelected(...arrows[e.key]);
      } else if ((e.key === "Delete" || e.key === "Backspace") && (st.selectedZone || st.selectedPieceId)) {
        e.preventDefault();
        if (st.selectedZone) st.deleteSelectedZone();
        else st.removeSelected();
      } else if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "z") {
        e.preventDefault();
        if (e.shiftKey) st.redo();
        else st.undo();
      } else if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "y") {
        e.preventDefault();
        st.redo();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const browse = async (which: "primary" | "dev") => {
    const folder = await pickDirectory(which === "primary" ? "Morvask install folder" : "Development assets folder");
    if (!folder) return;
    const st = composerStore.getState();
    await st.setRoots(which === "primary" ? folder : st.primaryRoot, which === "dev" ? folder : st.devRoot);
  };

  const inSheet = new Set(s.pieces.map((p) => p.source.toLowerCase()));
  const capacity = s.capacity;
  const button = "btn-neon rounded px-2 py-0.5 text-xs disabled:opacity-50";
  const rootDot = s.rootStatus === "ok" ? "bg-green-400" : s.rootStatus === "no-morvask" ? "bg-amber-400" : s.rootStatus === "missing" ? "bg-red-500" : "bg-gray-600";

  return (
    <div className="flex h-full flex-col gap-2 p-3 text-sm text-gray-200" data-testid="megamap-composer-view">
      <div className="flex items-center gap-3">
        <h1 className="text-glow text-xl text-cyan-300">Megamap Composer</h1>
        <button className={button} onClick={() => setTourOpen(!tourOpen)} title="Cheat sheet and tour">
          ?
        </button>
        {s.progress && (
          <span className="text-xs text-gray-400" data-testid="megamap-progress">
            {s.progress}
            {s.progressFrac !== null ? ` (${Math.round(s.progressFrac * 100)}%)` : ""}
          </span>
        )}
      </div>
      {tourOpen && <ComposerTour store={composerStore} onClose={(done) => (setTourOpen(false), done && writeSetting(TOUR_DONE_KEY, "true"))} />}
      <div className="flex flex-wrap items-center gap-2 text-xs">
        <span className={`inline-block h-2 w-2 rounded-full ${rootDot}`} data-testid="root-status" data-status={s.rootStatus} />
        <span>Install: {s.primaryRoot || "(not set)"}</span>
        <button className={button} onClick={() => void browse("primary")}>
          Install folder…
        </button>
        <span>Dev: {s.devRoot || "(none)"}</span>
        <button className={button} onClick={() => void browse("dev")}>
          Dev folder…
        </button>
        <button className={button} onClick={() => void composerStore.getState().scan()} title="Scan finds every .lvl and pairs its .lio.">
          Scan
        </button>
      </div>
      {s.error && (
        <div className="text-red-400" data-testid="megamap-error">
          {s.error}
        </div>
      )}
      <div className="flex min-h-0 flex-1 gap-3">
        <aside className="flex w-56 flex-col gap-1 overflow-auto" data-testid="megamap-sources">
          <select className="input-neon rounded text-xs" value="" onChange={(e) => e.target.value && void composerStore.getState().loadPreset(e.target.value)}>
            <option value="">Preset…</option>
            {s.presetNames.map((n) => (
              <option key={n}>{n}</option>
            ))}
          </select>
          {s.sourceMaps.map((m) => (
            <button
              key={m.file}
              data-in-sheet={inSheet.has(m.file.toLowerCase())}
              className={`flex items-center gap-1 rounded px-1 text-left text-xs ${inSheet.has(m.file.toLowerCase()) ? "bg-cyan-900" : "hover:bg-gray-800"}`}
              title={m.lioSource ? `${m.lio} (${m.lioSource})` : NO_LIO_FOUND}
              onClick={() => void composerStore.getState().toggleMap(m.file)}
            >
              <span className={`inline-block h-2 w-2 rounded-full ${m.lioSource ? DOT[m.lioSource] : "bg-red-500"}`} />
              {m.file}
            </button>
          ))}
        </aside>
        <div className="flex flex-col gap-2">
          <SheetCanvas store={composerStore} />
          <div className="flex flex-wrap items-center gap-1">
            <button className={button} disabled={s.undoDepth === 0} onClick={() => composerStore.getState().undo()}>
              Undo ({s.undoDepth})
            </button>
            <button className={button} disabled={s.redoDepth === 0} onClick={() => composerStore.getState().redo()}>
              Redo ({s.redoDepth})
            </button>
            <button className={button} onClick={() => composerStore.getState().resnap()}>
              re-snap
            </button>
            <button className={button} onClick={() => void composerStore.getState().repack()}>
              re-pack
            </button>
            {s.trimSuggestion && (
              <button className={button} onClick={() => composerStore.getState().applyTrim()} title="Trim the empty margins">
                ✂ {s.trimSuggestion.left}/{s.trimSuggestion.top}/{s.trimSuggestion.right}/{s.trimSuggestion.bottom}
              </button>
            )}
            {s.selectedPieceId && (
              <button className={button} onClick={() => composerStore.getState().restoreCrop()} title="Restore the full landmass crop">
                ↺
              </button>
            )}
          </div>
          {s.packError && <div className="text-xs text-red-400">{s.packError}</div>}
        </div>
        <aside className="flex min-w-0 flex-1 flex-col gap-2 overflow-auto">
          <Gauge label="floors" value={capacity?.floors ?? 0} cap={FLOOR_BUDGET} warnAt={110} text={capacity ? `${capacity.floors}/${FLOOR_BUDGET}` : "measure"} />
          <Gauge label="warps" value={s.layout?.warpFields ?? 0} cap={WARP_FIELD_CAP} warnAt={90} text={`${s.layout?.warpFields ?? 0}/${WARP_FIELD_CAP}`} />
          <Gauge label="canvas" value={(s.layout?.share ?? 0) * 100} cap={100} warnAt={80} text={`${((s.layout?.share ?? 0) * 100).toFixed(1)}%`} />
          <Gauge label="archives" value={capacity?.archives ?? 0} cap={255} warnAt={200} text={capacity ? String(capacity.archives) : "measure"} />
          <button className={button} disabled={s.pieces.length === 0} onClick={() => void composerStore.getState().measureFull()}>
            Measure floors and archives
          </button>
          {s.physReport && s.physReport.lines.length > 0 && (
            <pre className="max-h-32 overflow-auto text-[10px] text-gray-400">{s.physReport.lines.join("\n")}</pre>
          )}
          <div className="flex items-center gap-1">
            <input className="input-neon rounded px-1 text-xs" value={s.draftName} onChange={(e) => composerStore.getState().setDraftName(e.target.value)} data-testid="megamap-name" />
            <button className={button} onClick={() => composerStore.getState().saveRecipe()}>
              save
            </button>
            <select className="input-neon rounded text-xs" value="" onChange={(e) => e.target.value && void composerStore.getState().loadRecipe(e.target.value)}>
              <option value="">Recipes…</option>
              {s.savedRecipeNames.map((n) => (
                <option key={n}>{n}</option>
              ))}
            </select>
          </div>
          <button className="btn-neon-magenta rounded px-2 py-1" disabled={s.status === "building" || s.status === "loading"} onClick={() => void composerStore.getState().requestBuild()}>
            Build
          </button>
          {s.buildConfirm && (
            <div className="card-neon rounded p-2 text-xs">
              <div>These files already exist and will be replaced:</div>
              <ul className="ml-4 list-disc">
                {s.buildConfirm.map((f) => (
                  <li key={f}>{f}</li>
                ))}
              </ul>
              <button className={button} onClick={() => void composerStore.getState().confirmBuild()}>
                overwrite + build
              </button>
              <button className={button} onClick={() => composerStore.getState().cancelBuild()}>
                cancel
              </button>
            </div>
          )}
          {s.buildResult && (
            <div className="card-neon rounded p-2 text-xs" data-testid="megamap-result">
              <div>Written:</div>
              <ul className="ml-4 list-disc">
                {s.buildResult.written.map((f) => (
                  <li key={f}>{f}</li>
                ))}
              </ul>
              <div>
                floors {s.buildResult.stats.floors}, objects {s.buildResult.stats.objects}, entities {s.buildResult.stats.entities}, lio kept {s.buildResult.stats.lioKept} dropped{" "}
                {s.buildResult.stats.lioDropped}, blobs {s.buildResult.stats.blobs}
              </div>
              <div className="mt-1 flex items-center gap-2">
                <span>MegaMapDef rows for USLMain.cs</span>
                <button className={button} onClick={() => void navigator.clipboard?.writeText(s.buildResult!.manifest.map(megaMapDefRow).join("\n"))}>
                  copy rows
                </button>
              </div>
              <pre className="overflow-auto text-[10px]" data-testid="megamap-rows">
                {s.buildResult.manifest.map(megaMapDefRow).join("\n")}
              </pre>
              <pre className="max-h-48 overflow-auto text-[10px] text-gray-400">{s.buildResult.logs.join("\n")}</pre>
            </div>
          )}
        </aside>
      </div>
    </div>
  );
}
