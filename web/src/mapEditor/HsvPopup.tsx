// The HSV adjustment popup over the selection (keys H, S, V): the mean value of the selected
// objects; a change sets it on every one of them without history, closing it ends the mode.
import type { MapCanvas } from "./mapCanvas";
import { useMapEditorStore } from "./mapEditorStore";
import { hsvPopupModel } from "./panelRules";
import { meanChannel } from "./propertyRules";

export function HsvPopup(props: { canvas: () => MapCanvas | null }) {
  const mode = useMapEditorStore((s) => s.hsvAdjustmentMode);
  const editMode = useMapEditorStore((s) => s.mode);
  const objects = useMapEditorStore((s) => s.objects);
  const ids = useMapEditorStore((s) => s.selectedObjectIds);
  // the popup follows the camera
  useMapEditorStore((s) => s.cameraX);
  useMapEditorStore((s) => s.cameraY);
  useMapEditorStore((s) => s.zoom);
  const canvas = props.canvas();
  const selected = objects.filter((o) => ids.has(o.id));
  if (!mode || editMode !== "edit" || selected.length === 0 || !canvas) return null;
  const mean = { x: selected.reduce((s, o) => s + o.x, 0) / selected.length, y: selected.reduce((s, o) => s + o.y, 0) / selected.length };
  const model = hsvPopupModel(mode, meanChannel(selected, mode), canvas.worldToScreen(mean.x, mean.y));
  const set = (value: number) => useMapEditorStore.getState().updateObjects(new Map(selected.map((o) => [o.id, { [mode]: value }])));
  return (
    <div
      className="absolute z-20 flex -translate-x-1/2 flex-col items-center gap-1 rounded border border-cyan-600 bg-gray-900/95 px-2 py-1 text-xs"
      style={{ left: model.left, top: model.top }}
      data-testid="hsv-popup"
    >
      <div className="flex w-full justify-between gap-2">
        <span className="font-bold text-cyan-300">{model.label}</span>
        <span>{model.display}</span>
        <button type="button" title="Close" onClick={() => useMapEditorStore.getState().setHsvAdjustmentMode(null)}>
          ✕
        </button>
      </div>
      <input type="range" aria-label={model.label} min={model.min} max={model.max} step={model.step} value={model.value} onChange={(e) => set(Number(e.target.value))} />
    </div>
  );
}
