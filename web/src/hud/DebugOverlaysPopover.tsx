// The "Debug Overlays" popover of the map panel; each control writes the playground's overlays.
// A click anywhere outside closes it.
import { useEffect, useRef } from "react";
import { usePlaygroundStore } from "../stores/useGameStores";
import { LOS_MODES, NAMEPLATE_ENERGY, NAMEPLATE_HP, NAMEPLATE_SHOW, nextVehicleOverlay, popoverValues, vehicleOverlayOf } from "./debugOverlayRules";

const VEHICLE_LABEL = { off: "off", self: "self", all: "all" } as const;

function Check({ label, on, set }: { label: string; on: boolean; set: (on: boolean) => void }) {
  return (
    <label className="flex items-center gap-1">
      <input type="checkbox" checked={on} onChange={(e) => set(e.target.checked)} />
      {label}
    </label>
  );
}

function Choice({ label, value, options, set }: { label: string; value: string; options: readonly (readonly [string, string])[]; set: (v: string) => void }) {
  return (
    <label className="flex items-center gap-1">
      <span className="w-16 text-gray-400">{label}</span>
      <select aria-label={label} data-ui-panel className="flex-1 bg-gray-900" value={value} onChange={(e) => set(e.target.value)}>
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

function Range({ label, value, min, max, step, unit, set }: { label: string; value: number; min: number; max: number; step: number; unit?: string; set: (v: number) => void }) {
  return (
    <label className="flex items-center gap-1">
      <span className="w-16 text-gray-400">{label}</span>
      <input aria-label={label} type="range" className="flex-1" min={min} max={max} step={step} value={value} onChange={(e) => set(Number(e.target.value))} />
      <span className="w-12 text-right tabular-nums">
        {value}
        {unit}
      </span>
    </label>
  );
}

export function DebugOverlaysPopover({ onClose }: { onClose(): void }) {
  const overlays = usePlaygroundStore((s) => s.debugOverlays);
  const ref = useRef<HTMLDivElement>(null);
  const set = (patch: Record<string, unknown>) => usePlaygroundStore.getState().setDebugOverlays(patch);
  const v = popoverValues(overlays);
  const vehicle = vehicleOverlayOf(overlays);

  useEffect(() => {
    const onDown = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node) && !(e.target as Element | null)?.closest?.("[data-debug-gear]")) onClose();
    };
    window.addEventListener("mousedown", onDown, true);
    return () => window.removeEventListener("mousedown", onDown, true);
  }, [onClose]);

  return (
    <div ref={ref} data-ui-panel data-testid="debug-overlays" className="absolute right-0 top-full z-40 mt-1 flex w-64 flex-col gap-1 rounded border border-blue-500/60 bg-gray-950 p-2 text-xs text-gray-100 shadow-lg">
      <div className="font-bold text-blue-300">Debug Overlays</div>
      <Check label="Graphics" on={overlays.showGraphics !== false} set={(on) => set({ showGraphics: on })} />
      <button type="button" className="text-left hover:text-white" onClick={() => set(nextVehicleOverlay(vehicle))}>
        Show Vehicle: <b>{VEHICLE_LABEL[vehicle]}</b>
      </button>
      <Check label="Show Physics" on={overlays.showPhysics === true} set={(on) => set({ showPhysics: on })} />
      <Check label="Show Vision" on={overlays.showVision === true} set={(on) => set({ showVision: on })} />
      <Check label="Show LIO" on={overlays.showLIO !== false} set={(on) => set({ showLIO: on })} />
      <Check label="Sight Line" on={overlays.showSightLine === true} set={(on) => set({ showSightLine: on })} />
      <Check label="LOS Fog" on={overlays.showLOS === true} set={(on) => set({ showLOS: on })} />
      {overlays.showLOS === true && (
        <div className="ml-3 flex flex-col gap-1">
          <Choice label="Mode" value={v.losRenderMode} options={LOS_MODES} set={(m) => set({ losRenderMode: m })} />
          <Range label="Opacity" value={v.losOpacityPercent} min={0} max={100} step={5} unit="%" set={(p) => set({ losOpacity: p / 100 })} />
          <Range label="Dist" value={v.losDistanceOverride} min={0} max={9999} step={16} set={(d) => set({ losDistanceOverride: d })} />
        </div>
      )}
      <div className="mt-1 font-bold text-gray-300">Nameplates</div>
      <Choice label="Show" value={v.nameplateVisibility} options={NAMEPLATE_SHOW} set={(s) => set({ nameplateVisibility: s })} />
      {v.nameplateVisibility === "targeted" && (
        <Range label="Cone" value={v.nameplateTargetCone} min={5} max={45} step={5} unit="°" set={(c) => set({ nameplateTargetCone: c })} />
      )}
      <Check label="Alias" on={v.nameplateShowAlias} set={(on) => set({ nameplateShowAlias: on })} />
      <Check label="Bounty" on={v.nameplateShowBounty} set={(on) => set({ nameplateShowBounty: on })} />
      <Choice label="HP" value={v.nameplateHpMode} options={NAMEPLATE_HP} set={(m) => set({ nameplateHpMode: m })} />
      <Choice label="Energy" value={v.nameplateEnergyMode} options={NAMEPLATE_ENERGY} set={(m) => set({ nameplateEnergyMode: m })} />
    </div>
  );
}
