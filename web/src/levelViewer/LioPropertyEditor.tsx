// The object editor's property side: the first selected object's general fields, its kind's
// fields by group, graphics and sounds, with the skill logic dialog on logic fields.
import { useMemo, useState, type ReactNode } from "react";
import { LioType, type LioEntry, type LioGraphic } from "../formats/lio";
import { humanizeSkillLogic } from "../formats/rpg";
import { VehicleType } from "../formats/veh";
import { playGameSound } from "../services/gameAudio";
import { useMapViewerStore } from "../services/mapViewerStore";
import { lioStore, lioTypeDisplayName, useLioStore } from "../stores/lioStore";
import { KIND_LAYOUTS, TEXT_COLOURS, hideChoiceLabel, hideChoices, layoutSize, propertyTabs, soundOf, type FieldInput } from "./lioFieldTable";
import { SkillLogicEditor } from "./SkillLogicEditor";

const HIDE_VEHICLE_TYPES = new Set<number>([VehicleType.Car, VehicleType.Computer, VehicleType.Nested]);
const fileName = (p: string) => p.split(/[\\/]/).pop() ?? p;

function NumberField({ label, value, onChange, help, step, min, readOnly }: { label: string; value: unknown; onChange(v: number): void; help?: string; step?: number; min?: number; readOnly?: boolean }) {
  return (
    <label className="flex items-center justify-between gap-2" title={help}>
      <span className="text-gray-300">{label}</span>
      <input
        type="number"
        className="input-neon w-24 px-1"
        value={Number(value) || 0}
        step={step}
        min={min}
        readOnly={readOnly}
        onChange={(e) => {
          const v = Number(e.target.value);
          if (Number.isFinite(v)) onChange(min !== undefined ? Math.max(min, v) : v);
        }}
      />
    </label>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <fieldset className="mb-2 border border-gray-700 p-2">
      {title && <legend className="px-1 text-cyan-300">{title}</legend>}
      <div className="grid gap-1">{children}</div>
    </fieldset>
  );
}

/** Archive names of the sprite (or sound) index that are not floor or object archives, sorted ignoring case. */
function useArchiveNames(kind: "zpk" | "wav") {
  const index = useMapViewerStore((s) => (kind === "zpk" ? s.zpkIndex : s.wavIndex));
  return useMemo(() => {
    const byName = new Map<string, { path: string; entries: Set<string> }>();
    for (const { bloPath, entryName } of index.values()) {
      const name = fileName(bloPath);
      if (/^(o_|f_)/i.test(name)) continue;
      const archive = byName.get(name) ?? { path: bloPath, entries: new Set<string>() };
      archive.entries.add(entryName.replace(new RegExp(`\\.${kind}$`, "i"), ""));
      byName.set(name, archive);
    }
    return new Map([...byName].sort(([a], [b]) => a.toLowerCase().localeCompare(b.toLowerCase())));
  }, [index, kind]);
}

function GraphicEditor({ title, value, onChange }: { title: string; value: LioGraphic | undefined; onChange(g: LioGraphic): void }) {
  const archives = useArchiveNames("zpk");
  const [filter, setFilter] = useState("");
  const g: LioGraphic = value ?? { blobName: "None", blobId: "None", lightPermutation: 0, paletteOffset: 0, hue: 0, saturation: 0, value: 0, animationTime: 0 };
  const names = [...archives.keys()].filter((n) => n.toLowerCase().includes(filter.toLowerCase()));
  const ids = [...(archives.get(g.blobName)?.entries ?? [])];
  const set = (fields: Partial<LioGraphic>) => onChange({ ...g, ...fields });
  return (
    <Group title={title}>
      <input className="input-neon px-1" placeholder="Search..." value={filter} onChange={(e) => setFilter(e.target.value)} />
      <label className="flex justify-between gap-2">
        Blob Name
        <select className="input-neon" value={g.blobName} onChange={(e) => {
          const name = e.target.value;
          if (name === "None") set({ blobName: "None", blobId: "None" });
          else set({ blobName: name, blobId: [...(archives.get(name)?.entries ?? [])][0] ?? "None" });
        }}>
          <option value="None">None</option>
          {!archives.has(g.blobName) && g.blobName !== "None" && <option value={g.blobName}>{g.blobName}</option>}
          {names.map((n) => <option key={n} value={n}>{n}</option>)}
        </select>
      </label>
      {g.blobName !== "None" && (
        <label className="flex justify-between gap-2">
          ID
          <select className="input-neon" value={g.blobId} onChange={(e) => set({ blobId: e.target.value })}>
            {!ids.includes(g.blobId) && <option value={g.blobId}>{g.blobId}</option>}
            {ids.map((id) => <option key={id} value={id}>{id}</option>)}
          </select>
        </label>
      )}
      <NumberField label="Light Permutation" value={g.lightPermutation} onChange={(v) => set({ lightPermutation: v })} />
      <NumberField label="Palette Offset" value={g.paletteOffset} onChange={(v) => set({ paletteOffset: v })} />
      <NumberField label="Animation Time" value={g.animationTime} onChange={(v) => set({ animationTime: v })} />
      <details>
        <summary>HSV Palette</summary>
        <NumberField label="Hue" value={g.hue} onChange={(v) => set({ hue: v })} />
        <NumberField label="Saturation" value={g.saturation} onChange={(v) => set({ saturation: v })} />
        <NumberField label="Value" value={g.value} onChange={(v) => set({ value: v })} />
      </details>
    </Group>
  );
}

interface SoundValue {
  blobName: string;
  blobId: string;
  simultaneous: number;
  unknown: number;
}

function SoundEditor({ slots }: { slots: { title: string; value: SoundValue; onChange(s: SoundValue): void }[] }) {
  const archives = useArchiveNames("wav");
  const folder = useMapViewerStore((s) => s.bloDirectory);
  const [slot, setSlot] = useState(0);
  const [playing, setPlaying] = useState(false);
  const current = slots[Math.min(slot, slots.length - 1)];
  if (!current) return null;
  const s = current.value;
  const ids = [...(archives.get(s.blobName)?.entries ?? [])];
  const play = () => {
    const path = archives.get(s.blobName)?.path ?? `${folder}/${s.blobName}.blo`;
    try {
      playGameSound(`${path}/${s.blobId}.wav`);
    } catch {
      playGameSound(s.blobId);
    }
    setPlaying(true);
    setTimeout(() => setPlaying(false), 500);
  };
  return (
    <Group title={current.title}>
      {slots.length > 1 && (
        <div className="flex gap-1">
          {slots.map((sl, i) => <button key={sl.title} className={i === slot ? "btn-neon px-1" : "px-1"} onClick={() => setSlot(i)}>{sl.title}</button>)}
        </div>
      )}
      <label className="flex justify-between gap-2">
        Blob Name
        <select className="input-neon" value={s.blobName} onChange={(e) => current.onChange({ ...s, blobName: e.target.value, blobId: e.target.value === "None" ? "None" : [...(archives.get(e.target.value)?.entries ?? [])][0] ?? "None" })}>
          <option value="None">None</option>
          {!archives.has(s.blobName) && s.blobName !== "None" && <option value={s.blobName}>{s.blobName}</option>}
          {[...archives.keys()].map((n) => <option key={n} value={n}>{n}</option>)}
        </select>
      </label>
      <label className="flex justify-between gap-2">
        Sound ID
        <select className="input-neon" value={s.blobId} onChange={(e) => current.onChange({ ...s, blobId: e.target.value })}>
          {!ids.includes(s.blobId) && <option value={s.blobId}>{s.blobId}</option>}
          {ids.map((id) => <option key={id} value={id}>{id}</option>)}
        </select>
      </label>
      <NumberField label="Simultaneous" value={s.simultaneous} onChange={(v) => current.onChange({ ...s, simultaneous: v })} />
      <button className="btn-neon px-2" onClick={play} disabled={s.blobName === "None"}>{playing ? "♪ Playing" : "▶ Play"}</button>
    </Group>
  );
}

function LogicField({ value, onChange }: { value: string; onChange(v: string): void }) {
  const rpg = useLioStore((s) => s.rpgFile);
  const [editing, setEditing] = useState(false);
  return (
    <div className="grid gap-1">
      <div className="flex gap-1">
        <input className="input-neon flex-1 px-1" placeholder="(none)" value={value} onChange={(e) => onChange(e.target.value)} />
        <button className="btn-neon px-2" onClick={() => setEditing(true)}>Edit...</button>
      </div>
      {rpg && value && <div className="text-xs text-gray-400">{humanizeSkillLogic(value, rpg)}</div>}
      {editing && <SkillLogicEditor value={value} onChange={onChange} onClose={() => setEditing(false)} />}
    </div>
  );
}

function HideIdField({ value, onChange }: { value: number; onChange(v: number): void }) {
  const itm = useLioStore((s) => s.itmFile);
  const veh = useLioStore((s) => s.vehFile);
  const [search, setSearch] = useState("");
  const choices = useMemo(() => hideChoices(itm?.items ?? [], veh?.vehicles ?? [], HIDE_VEHICLE_TYPES), [itm, veh]);
  if (!itm && !veh) return <NumberField label="Item / Vehicle" value={value} onChange={onChange} />;
  const shown = choices.filter((c) => c.label.toLowerCase().includes(search.toLowerCase()));
  return (
    <div className="grid gap-1">
      <input className="input-neon px-1" placeholder="Search items/vehicles..." value={search} onChange={(e) => setSearch(e.target.value)} />
      <select className="input-neon" value={value} onChange={(e) => onChange(Number(e.target.value))}>
        {!choices.some((c) => c.value === value) && <option value={value}>{hideChoiceLabel(value, choices)}</option>}
        {shown.map((c) => <option key={`${c.value}`} value={c.value}>{c.label}</option>)}
      </select>
    </div>
  );
}

function Field({ field, entry }: { field: FieldInput; entry: LioEntry }) {
  const data = entry.typeData;
  const id = entry.general.id;
  const set = (key: string, v: unknown) => lioStore.getState().updateEntryTypeData(id, { [key]: v });
  switch (field.k) {
    case "num":
      return <NumberField label={field.label} help={field.help} value={data[field.key]} onChange={(v) => set(field.key, v)} />;
    case "yesNo":
    case "choice": {
      const options = field.k === "yesNo" ? ([[0, "No"], [1, "Yes"]] as [number, string][]) : field.options;
      return (
        <label className="flex justify-between gap-2">
          {field.label}
          <select className="input-neon" value={Number(data[field.key]) || 0} onChange={(e) => set(field.key, Number(e.target.value))}>
            {options.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
          </select>
        </label>
      );
    }
    case "text":
      return (
        <label className="flex justify-between gap-2">
          {field.label}
          <input className="input-neon flex-1 px-1" value={String(data[field.key] ?? "")} onChange={(e) => set(field.key, e.target.value)} />
        </label>
      );
    case "logic":
      return <LogicField value={String(data[field.key] ?? "")} onChange={(v) => set(field.key, v)} />;
    case "checks": {
      if (field.single) {
        return (
          <div className="flex gap-2">
            {field.labels.map((l) => (
              <label key={l}><input type="checkbox" checked={Number(data[`los${l}`]) === 1} onChange={(e) => set(`los${l}`, e.target.checked ? 1 : 0)} /> {l}</label>
            ))}
          </div>
        );
      }
      const list = Array.isArray(data[field.key]) ? [...(data[field.key] as number[])] : Array(field.labels.length).fill(0);
      return (
        <div>
          <div className="text-gray-300">{field.label}</div>
          <div className="grid grid-cols-8 gap-1">
            {field.labels.map((l, i) => (
              <label key={l}><input type="checkbox" checked={Number(list[i]) === 1} onChange={(e) => { list[i] = e.target.checked ? 1 : 0; set(field.key, [...list]); }} />{l}</label>
            ))}
          </div>
        </div>
      );
    }
    case "hideId":
      return <HideIdField value={Number(data.hideId) || 0} onChange={(v) => set("hideId", v)} />;
    case "inactiveFrame": {
      const v = Number(data.inactiveFrame);
      return (
        <div>
          <NumberField label={field.label} value={v} help="Which frame of the graphic to display when not triggered. -1 = no display" onChange={(n) => set("inactiveFrame", n)} />
          <div className="text-xs text-gray-400">{v === -1 ? "No display" : `Frame ${v}`}</div>
        </div>
      );
    }
  }
}

function GeneralTab({ entry }: { entry: LioEntry }) {
  const g = entry.general;
  const update = (fields: Partial<LioEntry["general"]>) => lioStore.getState().updateEntryGeneral(g.id, fields);
  const colour = TEXT_COLOURS.find(([v]) => v === Number(entry.typeData.color))?.[2] ?? "#808080";
  return (
    <>
      <Group title="">
        <NumberField label="ID#" value={g.id} onChange={(v) => update({ id: v })} />
        <label className="flex justify-between gap-2">Name<input className="input-neon flex-1 px-1" value={g.name} onChange={(e) => update({ name: e.target.value })} /></label>
      </Group>
      {g.type === LioType.Text && (
        <Group title="Text">
          <label className="flex justify-between gap-2">
            Colour
            <select className="input-neon" value={Number(entry.typeData.color) || 0} onChange={(e) => lioStore.getState().updateEntryTypeData(g.id, { color: Number(e.target.value) })}>
              {TEXT_COLOURS.map(([v, l]) => <option key={v} value={v}>{l}</option>)}
            </select>
          </label>
          <NumberField label="Frequency" value={entry.typeData.frequency} onChange={(v) => lioStore.getState().updateEntryTypeData(g.id, { frequency: v })} />
          <label className="grid">
            Text Content
            <input className="input-neon px-1" style={{ color: colour }} value={String(entry.typeData.text ?? "")} onChange={(e) => lioStore.getState().updateEntryTypeData(g.id, { text: e.target.value })} />
          </label>
        </Group>
      )}
      <Group title="Position">
        <NumberField label="X" step={16} value={g.offsetX} onChange={(v) => update({ offsetX: v })} />
        <NumberField label="Y" step={16} value={g.offsetY} onChange={(v) => update({ offsetY: v })} />
        <NumberField label="Width" min={0} value={g.width} onChange={(v) => update({ width: v })} />
        <NumberField label="Height" min={0} value={g.height} onChange={(v) => update({ height: v })} />
      </Group>
      <Group title="Advanced">
        <NumberField label="Relative ID" value={g.relativeId} onChange={(v) => update({ relativeId: v })} />
        <NumberField label="Hunt Freq" value={g.huntFrequency} onChange={(v) => update({ huntFrequency: v })} />
        <label className="flex justify-between gap-2">Version<input className="input-neon w-24 px-1" readOnly value={g.version} /></label>
      </Group>
    </>
  );
}

function looseSoundSlot(entry: LioEntry, prefix: string, title: string) {
  const d = entry.typeData;
  const nameKey = prefix === "sound" ? "soundBlobName" : `${prefix}BlobName`;
  const idKey = prefix === "sound" ? "soundBlobId" : `${prefix}BlobId`;
  const simKey = prefix === "sound" ? "simultaneous" : `${prefix}Simultaneous`;
  return {
    title,
    value: { blobName: String(d[nameKey] ?? "None"), blobId: String(d[idKey] ?? "None"), simultaneous: Number(d[simKey]) || 0, unknown: 0 },
    onChange: (s: SoundValue) => lioStore.getState().updateEntryTypeData(entry.general.id, { [nameKey]: s.blobName, [idKey]: s.blobId, [simKey]: s.simultaneous }),
  };
}

export function LioPropertyEditor({ width }: { width: number }) {
  const selectedIds = useLioStore((s) => s.selectedIds);
  const entries = useLioStore((s) => s.entries);
  const entry = entries.find((e) => e.general.id === selectedIds[0]);
  const [tab, setTab] = useState("General");
  const [kindShown, setKindShown] = useState<number | null>(null);
  if (!entry) return <div className="p-2 text-gray-400">Select a LIO entry to edit</div>;
  const type = entry.general.type;
  if (kindShown !== type) {
    setKindShown(type);
    setTab("General");
  }
  const layout = KIND_LAYOUTS[type];
  const tabs = propertyTabs(type, lioTypeDisplayName(type));
  const more = selectedIds.length - 1;
  const slotsOf = (keys: [string, string][]) =>
    keys.map(([key, title]) => ({ title, value: soundOf(entry.typeData[key]), onChange: (s: SoundValue) => lioStore.getState().updateEntryTypeData(entry.general.id, { [key]: s }) }));
  const kindSounds = type === LioType.Flag ? slotsOf(layout.sounds) : [];
  const loose = layout?.looseSound && type !== LioType.Portal ? [looseSoundSlot(entry, layout.looseSound.prefix, layout.looseSound.title)] : [];
  return (
    <div className={`flex min-h-0 flex-col text-xs layout-${layoutSize(width)}`} onKeyDown={(e) => e.stopPropagation()}>
      <div className="mb-1 font-semibold text-cyan-200">
        {entry.general.name || `#${entry.general.id}`} {more > 0 && `(+${more})`}
      </div>
      <div className="mb-1 flex gap-1">
        {tabs.map((t) => <button key={t} className={t === tab ? "btn-neon px-2" : "px-2"} onClick={() => setTab(t)}>{t}</button>)}
      </div>
      <div className="min-h-0 flex-1 overflow-auto">
        {tab === "General" && <GeneralTab entry={entry} />}
        {tab !== "General" && tab !== "Sounds" && layout && (
          <>
            {layout.groups.map((g, i) => (
              <Group key={i} title={g.title}>{g.fields.map((f) => <Field key={f.key + f.label} field={f} entry={entry} />)}</Group>
            ))}
            {layout.graphics.map(([key, title]) => (
              <GraphicEditor key={key} title={title} value={entry.typeData[key] as LioGraphic | undefined} onChange={(g) => lioStore.getState().updateEntryTypeData(entry.general.id, { [key]: g })} />
            ))}
            {kindSounds.length > 0 && <SoundEditor slots={kindSounds} />}
            {loose.length > 0 && <SoundEditor slots={loose} />}
          </>
        )}
        {tab === "Sounds" && (
          <SoundEditor slots={type === LioType.Door ? slotsOf(layout.sounds) : [looseSoundSlot(entry, "portalSound", "Portal Sound")]} />
        )}
      </div>
    </div>
  );
}
