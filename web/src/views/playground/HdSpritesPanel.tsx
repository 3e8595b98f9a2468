// The playground's "HD Sprites" tool panel: HD overlay switch and blend, the mapped sprites per
// archive, normal-map lighting with sun, orbit and the atlas bake, and the cinematic lights with the
// day-night cycle. It edits the HD settings store; the game canvas reads it each frame.
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { autoSun } from "../../render/hd/sunMotion";
import { pickDirectory } from "../../services/fileAccess";
import { assetMappingStore } from "../../stores/assetMappingStore";
import { hdSettingsStore, type HdCinematicParams, type HdLightingParams } from "../../stores/hdSettingsStore";

export const PANEL_WIDTH = 400;

/** Mapping counts per archive file name, largest first (equal counts by name). */
export function mappedSpriteCounts(mappings: readonly { bloName: string }[]): { bloName: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const m of mappings) counts.set(m.bloName, (counts.get(m.bloName) ?? 0) + 1);
  return [...counts].map(([bloName, count]) => ({ bloName, count })).sort((a, b) => b.count - a.count || a.bloName.localeCompare(b.bloName));
}

/** The folder's last name. */
const lastName = (folder: string) => folder.replace(/[\\/]+$/, "").split(/[\\/]/).pop() || folder;

function Toggle({ label, checked, onChange, title }: { label: string; checked: boolean; onChange: (on: boolean) => void; title?: string }) {
  return (
    <label className="flex items-center gap-2" title={title}>
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

function Slider(props: { label: string; value: number; min: number; max: number; step?: number; onChange: (v: number) => void; lock?: { on: boolean; title: string; onChange: (on: boolean) => void } }) {
  const { label, value, min, max, step = 0.01, onChange, lock } = props;
  return (
    <label className="flex items-center gap-2">
      <span className="w-28 shrink-0">{label}</span>
      <input aria-label={label} className="flex-1" type="range" min={min} max={max} step={step} value={value} onChange={(e) => onChange(Number(e.target.value))} />
      <span className="w-12 text-right tabular-nums">{Number(value.toFixed(2))}</span>
      {lock && (
        <label title={lock.title} className="flex items-center gap-1">
          <input type="checkbox" checked={lock.on} onChange={(e) => lock.onChange(e.target.checked)} />
          Lk
        </label>
      )}
    </label>
  );
}

export interface HdSpritesPanelProps {
  /** The asset mappings (archive name of each); the page's asset-mapping store's by default. */
  mappings?: readonly { bloName: string }[];
  /** The HD Character Pack block, shown under the overlay switch. */
  characterPack?: ReactNode;
  store?: typeof hdSettingsStore;
}

export function HdSpritesPanel({ mappings: given, characterPack = null, store = hdSettingsStore }: HdSpritesPanelProps) {
  const s = useStore(store);
  const stored = useStore(assetMappingStore, (m) => m.mappings);
  const mappings = given ?? stored.map((m) => ({ bloName: m.zpkRef.bloFileName }));
  const [playing, setPlaying] = useState(false);
  const [autoSunOn, setAutoSunOn] = useState(true);
  const [cycleSeconds, setCycleSeconds] = useState(10);
  const cycle = useRef({ autoSunOn, cycleSeconds });
  cycle.current = { autoSunOn, cycleSeconds };

  const setPhase = (p: number) => {
    store.getState().setCinematicParam({ dayNightPhase: p });
    if (cycle.current.autoSunOn) store.getState().setLightingParam(autoSun(p));
  };

  useEffect(() => {
    if (!playing) return;
    let last = performance.now(), frame = 0;
    const step = (now: number) => {
      const seconds = (now - last) / 1000;
      last = now;
      const length = Math.max(0.5, cycle.current.cycleSeconds);
      setPhase((((store.getState().dayNightPhase + seconds / length) % 1) + 1) % 1);
      frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [playing, store]);

  const light = (fields: Partial<HdLightingParams>) => store.getState().setLightingParam(fields);
  const cine = (fields: Partial<HdCinematicParams>) => store.getState().setCinematicParam(fields);
  const counts = mappedSpriteCounts(mappings);

  return (
    <div data-testid="hd-sprites-panel" className="absolute right-2 top-12 z-20 max-h-[80%] overflow-y-auto rounded border border-slate-600 bg-slate-900/95 p-3 text-xs text-slate-200" style={{ width: PANEL_WIDTH }}>
      <div className="mb-2 text-sm font-semibold">HD Sprites</div>
      <Toggle label="HD Overlay Active" checked={s.hdEnabled} onChange={(on) => store.getState().setHdEnabled(on)} />
      <div data-testid="hd-character-pack-slot">{characterPack}</div>
      <div className="mt-2">
        <div>Global Blend</div>
        <div className="flex items-center gap-2">
          <span>ZPK</span>
          <input aria-label="Global Blend" className="flex-1" type="range" min={0} max={100} step={1} value={Math.round(s.globalBlend * 100)} onChange={(e) => store.getState().setGlobalBlend(Number(e.target.value) / 100)} />
          <span>HD</span>
          <span className="w-10 text-right">{Math.round(s.globalBlend * 100)}%</span>
        </div>
      </div>
      <div className="mt-2">
        {counts.length === 0 ? (
          <div>No mappings defined yet.</div>
        ) : (
          <>
            <div>Mapped Sprites ({counts.length} unique, {mappings.length} total)</div>
            {counts.map((c) => <div key={c.bloName} className="pl-2">{c.bloName}: {c.count}</div>)}
          </>
        )}
      </div>
      <div className="mt-3 border-t border-slate-700 pt-2">
        <div className="font-semibold">Normal-map lighting</div>
        <div className="flex gap-3">
          <Toggle label="Lighting" checked={s.lightingEnabled} onChange={(on) => store.getState().setLightingEnabled(on)} />
          <Toggle label="Sun" checked={s.sunEnabled} onChange={(on) => light({ sunEnabled: on })} />
          <Toggle label="Flip G" checked={s.flipG} onChange={(on) => light({ flipG: on })} />
        </div>
        <button type="button" className="mt-1 rounded bg-slate-700 px-2 py-0.5" onClick={() => void pickDirectory().then((dir) => dir && store.getState().setNormalMapFolder(dir))}>
          Normals: {s.normalMapFolder ? lastName(s.normalMapFolder) : "(pick folder — reload map to apply)"}
        </button>
        <div className="mt-1 flex items-center gap-3">
          <Toggle label="Baked (fast)" title="Load pre-lit atlas pages instead of per-sprite PNGs + normals (applies on map reload)" checked={s.useBakedLighting} onChange={(on) => store.getState().setUseBakedLighting(on)} />
          <button type="button" className="rounded bg-slate-700 px-2 py-0.5" title="Bake current sun lighting into atlas pages (needs a map loaded with live HD sprites + normals)" onClick={() => store.getState().requestBake()}>
            Bake now
          </button>
        </div>
        {s.bakeStatus && <div data-testid="hd-bake-status" className="text-slate-400">{s.bakeStatus}</div>}
        {s.lightingEnabled && (
          <div className="mt-1 space-y-1">
            <Toggle label="Sun orbit (auto-animate)" checked={s.sunOrbit} onChange={(on) => light({ sunOrbit: on })} />
            {s.sunOrbit && (
              <>
                <Slider label="Speed" value={s.sunOrbitSpeed} min={0.1} max={5} step={0.1} onChange={(v) => light({ sunOrbitSpeed: v })} />
                <Slider label="Arc" value={s.sunOrbitArc} min={0.1} max={1} step={0.05} onChange={(v) => light({ sunOrbitArc: v })} />
              </>
            )}
            <Slider label="Sun X" value={s.sunDirX} min={-1} max={1} onChange={(v) => light({ sunDirX: v })} lock={{ on: s.sunLockX, title: "Freeze X during orbit", onChange: (on) => light({ sunLockX: on }) }} />
            <Slider label="Sun Y" value={s.sunDirY} min={-1} max={1} onChange={(v) => light({ sunDirY: v })} lock={{ on: s.sunLockY, title: "Freeze Y during orbit", onChange: (on) => light({ sunLockY: on }) }} />
            <Slider label="Sun Z" value={s.sunDirZ} min={0.05} max={1.5} onChange={(v) => light({ sunDirZ: v })} lock={{ on: s.sunLockZ, title: "Freeze Z during orbit", onChange: (on) => light({ sunLockZ: on }) }} />
            <Slider label="Ambient" value={s.ambient} min={0} max={1} onChange={(v) => light({ ambient: v })} />
            <Slider label="Normal str" value={s.normalStrength} min={0} max={3} step={0.05} onChange={(v) => light({ normalStrength: v })} />
            <Slider label="Spec str" value={s.specStrength} min={0} max={2} onChange={(v) => light({ specStrength: v })} />
            <Slider label="Spec pow" value={s.specPower} min={1} max={128} step={1} onChange={(v) => light({ specPower: v })} />
          </div>
        )}
      </div>
      <div className="mt-3 border-t border-slate-700 pt-2">
        <Toggle label="Cinematic lights + day/night" checked={s.cinematicEnabled} onChange={(on) => store.getState().setCinematicEnabled(on)} />
        {s.cinematicEnabled && (
          <div className="mt-1 space-y-1">
            <div className="flex items-center gap-3">
              <button type="button" className="rounded bg-slate-700 px-2 py-0.5" onClick={() => setPlaying((p) => !p)}>
                {playing ? "■ Stop" : "▶ Play cycle"}
              </button>
              <Toggle label="Auto sun" checked={autoSunOn} onChange={setAutoSunOn} />
            </div>
            <Slider label="Cycle (s)" value={cycleSeconds} min={2} max={30} step={1} onChange={setCycleSeconds} />
            <Slider label="Day/night strength" value={s.dayNightStrength} min={0} max={1} onChange={(v) => cine({ dayNightStrength: v })} />
            <Slider label="Day/night phase" value={s.dayNightPhase} min={0} max={1} onChange={setPhase} />
            <Slider label="Light radius" value={s.pointLightRadius} min={64} max={1024} step={8} onChange={(v) => cine({ pointLightRadius: v })} />
            <Slider label="Light intensity" value={s.pointLightIntensity} min={0} max={2} step={0.05} onChange={(v) => cine({ pointLightIntensity: v })} />
            <Slider label="Light height" value={s.pointLightHeight} min={0.05} max={1.5} onChange={(v) => cine({ pointLightHeight: v })} />
          </div>
        )}
      </div>
      <div className="mt-3 text-slate-400">Create and align mappings in the "Asset Mapping" view.</div>
    </div>
  );
}
