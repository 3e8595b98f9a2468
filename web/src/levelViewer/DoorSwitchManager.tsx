// "Door/Switch Manager" (Shift+L on the object tab): links the selected doors and switches.
import { LioType } from "../formats/lio";
import { lioStore, useLioStore } from "../stores/lioStore";
import { connectAll, disconnectAll, linkDoorsToFirst, unlinkedDoors } from "./lioLinkTool";

export function DoorSwitchManager({ onClose }: { onClose(): void }) {
  const entries = useLioStore((s) => s.entries);
  const selectedIds = useLioStore((s) => s.selectedIds);
  const apply = (change: typeof connectAll) => lioStore.getState().setEntries(change(lioStore.getState().entries, lioStore.getState().selectedIds));
  const switches = entries.filter((e) => e.general.type === LioType.Switch && selectedIds.includes(e.general.id));
  const unlinked = unlinkedDoors(entries);
  return (
    <div className="absolute right-4 top-4 z-20 grid w-64 gap-1 bg-gray-900/95 p-2 text-xs shadow" role="dialog" aria-label="Door/Switch Manager" onPointerDown={(e) => e.stopPropagation()}>
      <div className="flex justify-between text-cyan-300">Door/Switch Manager<button onClick={onClose}>×</button></div>
      <button className="btn-neon px-2" onClick={() => apply(connectAll)}>Connect All</button>
      <button className="btn-neon px-2" onClick={() => apply(disconnectAll)}>Disconnect All</button>
      <button className="btn-neon px-2" onClick={() => apply(linkDoorsToFirst)}>Link Doors to First</button>
      <button className="btn-neon px-2" onClick={() => lioStore.getState().setSelection(unlinked)}>Select Unlinked ({unlinked.length})</button>
      {switches.map((sw) => {
        const ids = (Array.isArray(sw.typeData.doorIds) ? (sw.typeData.doorIds as number[]) : []).filter((id) => id !== 0);
        return (
          <div key={sw.general.id} className="flex items-center justify-between gap-1">
            <span className="truncate">{sw.general.name || `Switch #${sw.general.id}`}: {ids.length} used, {16 - ids.length} free</span>
            <button className="px-1" onClick={() => lioStore.getState().setSelection(ids)}>Select Doors</button>
          </div>
        );
      })}
    </div>
  );
}
