// While hitbox debug is on: one toggle per layer of "?hb" (kept in the debug overlays).
import { usePlaygroundStore } from "../stores/useGameStores";

export const HITBOX_LAYER_BUTTONS: readonly [string, string][] = [
  ["trigger", "Trigger"], ["physics", "Physics"], ["paths", "Paths"], ["miss", "Miss"],
  ["vel", "Vel"], ["pkt", "Pkt"], ["fx", "FX"], ["interact", "Interact"],
];

export function HitboxLayerBar() {
  const overlays = usePlaygroundStore((s) => s.debugOverlays as { hitbox?: unknown; hitboxLayers?: Record<string, boolean> });
  if (overlays.hitbox !== true) return null;
  const layers = overlays.hitboxLayers ?? {};
  const toggle = (key: string) => usePlaygroundStore.getState().setDebugOverlays({ hitboxLayers: { ...layers, [key]: !layers[key] } } as never);
  return (
    <div data-testid="hitbox-bar" className="pointer-events-auto absolute left-1/2 top-12 flex -translate-x-1/2 gap-1 rounded bg-black/70 px-1 py-0.5">
      {HITBOX_LAYER_BUTTONS.map(([key, label]) => (
        <button type="button" key={key} aria-pressed={layers[key] === true} className={`px-1 ${layers[key] ? "bg-cyan-700 text-white" : "text-gray-400"}`} onClick={() => toggle(key)}>
          {label}
        </button>
      ))}
    </div>
  );
}
