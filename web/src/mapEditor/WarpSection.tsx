// The warp portal section: the switch, the destination (an object picked on the map or an area
// drawn there), the area's shape and size, the trigger radius and the cooldown.
import { updateObjectRecorded } from "./editActions";
import { assetName } from "./libraryRules";
import type { EditorObject, WarpDestination } from "./model";
import type { PanelContext } from "./panelContext";
import { EditSlider, NumberField, Section } from "./panelControls";
import { NEW_WARP, parseWarpSize, switchAreaShape, warpBack } from "./propertyRules";

function destinationText(dest: WarpDestination | undefined, objects: readonly EditorObject[]): string {
  if (!dest) return "Not set";
  if (dest.type === "area") return `Area (${Math.round(dest.x ?? 0)}, ${Math.round(dest.y ?? 0)})`;
  const target = objects.find((o) => o.id === dest.objectId);
  return `→ ${target ? assetName(target.assetId) : "(missing)"}`;
}

export function WarpSection(props: { ctx: PanelContext }) {
  const { ctx } = props;
  const { first, stores } = ctx;
  const store = stores.store;
  const warp = first.warp;
  const dest = warp?.destination;
  const linking = store.getState().warpLinkingSourceId === first.id;
  const drawing = store.getState().warpAreaDrawingSourceId === first.id;
  const setDest = (destination: WarpDestination | undefined) => warp && ctx.update({ warp: { ...warp, destination } });
  const badge = warp ? <span className="rounded bg-gray-700 px-1 text-[10px]">{dest ? "LINKED" : "UNLINKED"}</span> : null;
  const makeBidirectional = () => {
    const back = warpBack(first, store.getState().objects);
    if (back) updateObjectRecorded(stores, back.objectId, { warp: back.warp });
  };
  return (
    <Section title="Warp Portal" storageKey="warp-portal" badge={badge}>
      <button type="button" onClick={() => ctx.update({ warp: warp ? undefined : { ...NEW_WARP } })}>
        Warp {warp ? "ON" : "OFF"}
      </button>
      {warp && (
        <>
          <div>Destination: {destinationText(dest, store.getState().objects)}</div>
          {linking ? (
            <div className="flex flex-col gap-1 text-yellow-300">
              <span>👆 Click on another object on the map to set it as the warp destination</span>
              <button type="button" onClick={() => store.getState().setWarpLinkingSourceId(null)}>
                ✕ Cancel
              </button>
            </div>
          ) : drawing ? (
            <div className="flex flex-col gap-1 text-green-300">
              <span>✏️ Click and drag on the map to draw the destination area. Release to confirm.</span>
              <button type="button" onClick={() => store.getState().setWarpAreaDrawingSourceId(null)}>
                ✕ Cancel
              </button>
            </div>
          ) : (
            <div className="flex flex-wrap gap-1">
              <button type="button" onClick={() => store.getState().setWarpLinkingSourceId(first.id)}>
                🔗 Link Object
              </button>
              <button type="button" onClick={() => store.getState().setWarpAreaDrawingSourceId(first.id)}>
                {dest?.type === "area" ? "📍 Reposition Area" : "✏️ Draw Area"}
              </button>
              {dest && (
                <button type="button" onClick={() => setDest(undefined)}>
                  ✕ Clear Destination
                </button>
              )}
              {dest?.type === "object" && (
                <button type="button" title="Make both objects warp to each other" onClick={makeBidirectional}>
                  🔄 Make Bidirectional
                </button>
              )}
            </div>
          )}
          {dest?.type === "area" && (
            <div className="flex flex-wrap items-center gap-1">
              <span>Shape:</span>
              <button type="button" className={dest.shape !== "square" ? "text-cyan-300" : ""} onClick={() => setDest(switchAreaShape(dest, "circle"))}>
                ○ Circle
              </button>
              <button type="button" className={dest.shape === "square" ? "text-cyan-300" : ""} onClick={() => setDest(switchAreaShape(dest, "square"))}>
                □ Square
              </button>
              {dest.shape === "square" ? (
                <>
                  <NumberField label="W:" value={dest.width ?? 100} width="w-14" onApply={(t) => setDest({ ...dest, width: parseWarpSize(t) })} />
                  <NumberField label="H:" value={dest.height ?? 100} width="w-14" onApply={(t) => setDest({ ...dest, height: parseWarpSize(t) })} />
                </>
              ) : (
                <NumberField label="R:" value={dest.radius ?? 100} width="w-14" onApply={(t) => setDest({ ...dest, radius: parseWarpSize(t) })} />
              )}
            </div>
          )}
          <EditSlider stores={stores} label="Trigger Radius" min={10} max={200} step={5} value={warp.triggerRadius} fields={(v) => ({ warp: { ...warp, triggerRadius: v } })} />
          <EditSlider stores={stores} label="Cooldown" min={0} max={30} step={0.5} value={warp.cooldown} fields={(v) => ({ warp: { ...warp, cooldown: v } })} format={(v) => `${v}s`} />
        </>
      )}
    </Section>
  );
}
