// "Vehicle Editor": a zone's ".veh" file as a searchable tree by kind and sections of fields,
// with sprite previews from the archive index.
import { useMemo, useState } from "react";
import { vehicleTypeLabel, VehicleType, type Vehicle } from "../../formats/veh";
import { SkillLogicEditor } from "../../levelViewer/SkillLogicEditor";
import { skillEditorStore, useSkillEditorStore, useVehicleEditorStore, vehicleEditorStore } from "../../stores/useDataEditorStores";
import { EditorToolbar, PREVIEW_ZOOMS, Section, SpritePreview, useEditorStartup } from "./editorShared";
import { EventStringEditor } from "./EventStringEditor";
import { NamePicker, type FieldContext, type NamedId } from "./FieldInput";
import { ArmourTable, BuildProducts, FieldRows, GraphicsAndSounds, HeldCategories, SoccerBody, TerrainSpeeds, TickSlots, type BodyProps } from "./VehicleSectionBodies";
import { KIND_ORDER, sectionsFor, type SectionDef } from "./vehicleSections";

const store = () => vehicleEditorStore.getState();

function SectionBody({ section, ...props }: BodyProps & { section: SectionDef }) {
  const { vehicle, update, context } = props;
  switch (section.body) {
    case "armor":
      return <ArmourTable {...props} />;
    case "events":
      return (
        <>
          {[1, 2, 3].map((n) => (
            <EventStringEditor
              key={n}
              testId={`event-string-${n}`}
              label={`Event String ${n}`}
              value={String(vehicle[`eventString${n}`] ?? "")}
              onChange={(v) => update({ [`eventString${n}`]: v })}
              items={context.items ?? []}
              skills={skillEditorStore.getState().rpgFile?.skills.map((s) => ({ id: s.skillId, name: s.name })) ?? []}
            />
          ))}
        </>
      );
    case "held":
      return <HeldCategories {...props} />;
    case "soccer":
      return <SoccerBody {...props} />;
    case "ticks":
      return <TickSlots {...props} />;
    case "terrain":
      return <TerrainSpeeds {...props} />;
    case "products":
      return <BuildProducts {...props} />;
    case "graphics":
      return <GraphicsAndSounds section={section} {...props} />;
    default:
      return (
        <>
          <FieldRows defs={section.fields ?? []} record={vehicle} onChange={(f, v) => update({ [f]: v })} context={context} />
          {section.id === "general" && <GeneralLists {...props} />}
        </>
      );
  }
}

function GeneralLists({ vehicle, update, context }: BodyProps) {
  const children = (vehicle.childVehicles as number[]) ?? [];
  const inventory = (vehicle.inventoryItems as number[]) ?? [];
  return (
    <div className="mt-2 grid grid-cols-2 gap-4">
      <div>
        <div className="text-cyan-200">Children Vehicles (8)</div>
        {Array.from({ length: 8 }, (_, i) => (
          <NamePicker key={i} value={children[i] ?? 0} options={context.dependents} none="* None" onChange={(v) => update({ childVehicles: Array.from({ length: 8 }, (_, k) => (k === i ? v : (children[k] ?? 0))) })} />
        ))}
      </div>
      <div>
        <div className="text-cyan-200">Inventory Assignments (6)</div>
        {context.items === null && <span className="text-gray-500">no .itm</span>}
        {context.items !== null && Array.from({ length: 6 }, (_, i) => (
          <NamePicker key={i} value={inventory[i] ?? 0} options={context.items} none="* Empty" onChange={(v) => update({ inventoryItems: Array.from({ length: 6 }, (_, k) => (k === i ? v : (inventory[k] ?? 0))) })} />
        ))}
      </div>
    </div>
  );
}

function VehicleTree({ vehicles, selected }: { vehicles: Vehicle[]; selected: number | null }) {
  const search = useVehicleEditorStore((s) => s.searchTerm);
  const closed = useVehicleEditorStore((s) => s.collapsedTreeGroups);
  const [adding, setAdding] = useState(false);
  const groups = useMemo(() => {
    const q = search.trim().toLowerCase();
    const shown = vehicles.filter((v) => q === "" || v.name.toLowerCase().includes(q) || String(v.id).includes(q));
    return KIND_ORDER.map((kind) => ({ kind, list: shown.filter((v) => v.type === kind).sort((a, b) => a.name.localeCompare(b.name)) }));
  }, [vehicles, search]);
  const visible = groups.flatMap((g) => (closed.has(String(g.kind)) && search === "" ? [] : g.list));
  const step = (delta: number) => {
    const at = visible.findIndex((v) => v.id === selected);
    const next = visible[Math.min(visible.length - 1, Math.max(0, at + delta))];
    if (next) store().selectVehicle(next.id);
  };
  return (
    <aside className="flex w-72 shrink-0 flex-col border-r border-cyan-900" tabIndex={0} onKeyDown={(e) => (e.key === "ArrowDown" ? step(1) : e.key === "ArrowUp" ? step(-1) : undefined)}>
      <div className="flex gap-1 p-2">
        <input className="input-neon flex-1" placeholder="Search vehicles..." value={search} onChange={(e) => store().setSearchTerm(e.target.value)} />
        <button className="btn-neon" title="Add vehicle" onClick={() => setAdding(!adding)}>+</button>
      </div>
      {adding && (
        <div className="flex flex-wrap gap-1 px-2 pb-2">
          {KIND_ORDER.map((kind) => (
            <button key={kind} className="btn-neon text-xs" onClick={() => (store().addVehicle(kind), setAdding(false))}>{vehicleTypeLabel(kind)}</button>
          ))}
        </div>
      )}
      <div className="flex-1 overflow-auto px-2" data-testid="vehicle-tree">
        {groups.map(({ kind, list }) => {
          const open = !closed.has(String(kind)) || search !== "";
          return (
            <div key={kind}>
              <button className="w-full text-left text-cyan-200" onClick={() => store().toggleTreeGroup(String(kind))}>
                {open ? "▾" : "▸"} {vehicleTypeLabel(kind)} ({list.length})
              </button>
              {open && list.map((v) => (
                <button key={v.id} className={`block w-full truncate pl-4 text-left ${v.id === selected ? "text-cyan-300" : "text-gray-300"}`} onClick={() => store().selectVehicle(v.id)}>
                  [{v.id}] {v.name}
                </button>
              ))}
            </div>
          );
        })}
      </div>
    </aside>
  );
}

export default function VehicleEditorView() {
  const vehFile = useVehicleEditorStore((s) => s.vehFile);
  const filePath = useVehicleEditorStore((s) => s.filePath);
  const isDirty = useVehicleEditorStore((s) => s.isDirty);
  const itmFile = useVehicleEditorStore((s) => s.itmFile);
  const selected = useVehicleEditorStore((s) => s.selectedVehicleId);
  const collapsed = useVehicleEditorStore((s) => s.collapsedSections);
  const soundVolume = useVehicleEditorStore((s) => s.soundVolume);
  const rpgFile = useSkillEditorStore((s) => s.rpgFile);
  const [zoom, setZoom] = useState(1);
  const [logic, setLogic] = useState<{ value: string; apply(v: string): void } | null>(null);
  useEditorStartup(() => store().vehFile !== null, () => store().autoLoadFromServerConfig());

  const vehicle = vehFile?.vehicles.find((v) => v.id === selected) ?? null;
  const context: FieldContext = useMemo(
    () => ({
      items: itmFile ? itmFile.items.map((i): NamedId => ({ id: i.id, name: i.name })) : null,
      vehicles: (vehFile?.vehicles ?? []).map((v) => ({ id: v.id, name: v.name })),
      dependents: (vehFile?.vehicles ?? []).filter((v) => v.type === VehicleType.Dependent).map((v) => ({ id: v.id, name: v.name })),
      openLogic: (value, apply) => setLogic({ value, apply }),
    }),
    [itmFile, vehFile],
  );
  const sections = vehicle ? sectionsFor(vehicle.type) : [];

  return (
    <div className="flex h-full flex-col text-sm" data-testid="vehicle-editor-view">
      <EditorToolbar
        title="Vehicle Editor"
        filePath={filePath}
        isDirty={isDirty}
        onNew={() => store().newVehFile()}
        onOpen={() => void store().loadVehFile()}
        onSave={() => void store().saveVehFile()}
        onSaveAs={() => void store().saveVehFileAs()}
        onAuto={() => void store().autoLoadFromServerConfig()}
      >
        <button className="btn-neon" onClick={() => void store().loadItmFile()}>Load ITM</button>
        <label className="flex items-center gap-1">
          Zoom
          <select className="input-neon" value={zoom} onChange={(e) => setZoom(Number(e.target.value))}>
            {PREVIEW_ZOOMS.map((z) => <option key={z} value={z}>{z}×</option>)}
          </select>
        </label>
        <label className="flex items-center gap-1" title="Sound volume">
          🔊 <input type="range" min={0} max={1} step={0.05} value={soundVolume} onChange={(e) => store().setSoundVolume(Number(e.target.value))} />
        </label>
      </EditorToolbar>
      <div className="flex min-h-0 flex-1">
        <VehicleTree vehicles={vehFile?.vehicles ?? []} selected={selected} />
        <main className="flex-1 overflow-auto p-3">
          {!vehFile && <p className="text-gray-500">Open a .veh file, or press Auto to load the zone's.</p>}
          {vehFile && !vehicle && <p className="text-gray-500">Select a vehicle.</p>}
          {vehicle && (
            <>
              <div className="mb-2 flex items-center gap-3">
                <SpritePreview blobName={vehFile?.items.find((s) => s.id === vehicle.id)?.spriteBlobName} blobId={vehFile?.items.find((s) => s.id === vehicle.id)?.spriteBlobId} zoom={zoom} />
                <strong className="text-lg">{vehicle.name}</strong>
                <span className="text-gray-400">{vehicleTypeLabel(vehicle.type)} #{vehicle.id}</span>
                <button className="btn-neon" onClick={() => store().duplicateVehicle(vehicle.id)}>Duplicate</button>
                <button className="btn-neon-magenta" onClick={() => store().deleteVehicle(vehicle.id)}>Delete</button>
                <button className="btn-neon" onClick={() => store().collapseAllSections(sections.map((s) => s.id))}>Collapse all</button>
                <button className="btn-neon" onClick={() => store().expandAllSections()}>Expand all</button>
              </div>
              {sections.map((section) => (
                <Section key={section.id} id={section.id} title={section.title} collapsed={collapsed.has(section.id)} onToggle={(id) => store().toggleSection(id)}>
                  <SectionBody section={section} vehicle={vehicle} update={(c) => store().updateVehicle(vehicle.id, c)} context={context} zoom={zoom} soundVolume={soundVolume} />
                </Section>
              ))}
            </>
          )}
        </main>
      </div>
      {logic && (
        <SkillLogicEditor
          value={logic.value}
          externalRpgFile={rpgFile}
          onChange={(v) => logic.apply(v)}
          onClose={() => setLogic(null)}
        />
      )}
    </div>
  );
}
