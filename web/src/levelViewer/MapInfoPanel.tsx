// "Map Info": the shown level's version, size, offset, tables and how many of their sprites loaded.
import type { LoadedLevel } from "./levelFiles";

const MAX_LISTED = 20;

function References({ title, refs }: { title: string; refs: readonly { fileName: string | null; id: string }[] }) {
  return (
    <div>
      <div className="text-cyan-300">{title}</div>
      {refs.slice(0, MAX_LISTED).map((r, i) => <div key={i} className="truncate text-gray-400">{i}: {r.fileName ?? "?"} / {r.id}</div>)}
      {refs.length > MAX_LISTED && <div className="text-gray-500">... and {refs.length - MAX_LISTED} more</div>}
    </div>
  );
}

export function MapInfoPanel({ level, onClose }: { level: LoadedLevel; onClose(): void }) {
  const d = level.data;
  const width = d._contentWidth ?? d.width;
  const height = d._contentHeight ?? d.height;
  const rows: [string, string][] = [
    ["Version", `v${d.version}`],
    ["Dimensions", `${width} × ${height}`],
    ["Total Tiles", String(width * height)],
    ["Offset", `${d.offsetX}, ${d.offsetY}`],
    ["Floor BLOs", String(d.floors.length)],
    ["Object BLOs", String(d.objects.length)],
    ["Entities", String(d.entities.length)],
  ];
  const loaded = (n: number, of: number) => `${n} / ${of}${n >= of ? " ✓" : ""}`;
  return (
    <section aria-label="Map Info" className="card-neon absolute left-2 top-2 z-40 max-h-[80%] w-72 overflow-auto bg-gray-950/95 p-2 text-xs text-gray-200">
      <div className="mb-1 flex items-center"><span className="flex-1 font-semibold text-cyan-300">Map Info</span><button title="Close" onClick={onClose}>×</button></div>
      {rows.map(([k, v]) => <div key={k} className="flex justify-between"><span>{k}</span><span>{v}</span></div>)}
      <div className="flex justify-between"><span>Floor Sprites</span><span>{loaded(level.floorSprites.size, d.floors.length)}</span></div>
      <div className="flex justify-between"><span>Object Sprites</span><span>{loaded(level.objectSprites.size, d.objects.length)}</span></div>
      <References title="Floors" refs={d.floors} />
      <References title="Objects" refs={d.objects} />
      <div className="mt-1 text-cyan-300">Controls</div>
      <div className="text-gray-400">Wheel zoom · middle drag pan · right click paint · F fill · G snap · Shift+G grid · P polygon · Ctrl+Z / Ctrl+Y undo, redo · Ctrl+C / Ctrl+V copy, paste · Ctrl+S save</div>
    </section>
  );
}
