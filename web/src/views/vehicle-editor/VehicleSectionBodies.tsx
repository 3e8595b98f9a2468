// The vehicle sections that are more than a list of fields: armour table, held categories,
// soccer styles, tick slots, terrain speeds, build products and graphics with sounds.
import { useState } from "react";
import type { Vehicle } from "../../formats/veh";
import { playIndexedSound, SpritePreview } from "./editorShared";
import { FieldInput, WholeNumberInput, type FieldContext } from "./FieldInput";
import { heldSummary, nextRollAllowed, nextTerrainSort, sortedTerrainRows, type TerrainSort } from "./vehicleFields";
import { ARMOUR_COLUMNS, ARMOUR_ROWS, PRODUCT_FIELDS, TERRAIN_COLUMNS, TICK_FIELDS, type FieldDef, type SectionDef } from "./vehicleSections";

type Row = Record<string, unknown>;
export interface BodyProps {
  vehicle: Vehicle;
  update(changes: Partial<Vehicle>): void;
  context: FieldContext;
  zoom: number;
  soundVolume: number;
}

const list = <T,>(v: Vehicle, key: string): T[] => (Array.isArray(v[key]) ? (v[key] as T[]) : []);
const replaced = <T,>(items: T[], index: number, item: T) => items.map((x, i) => (i === index ? item : x));

export function FieldRows({ defs, record, onChange, context, labelWidth }: { defs: FieldDef[]; record: Row; onChange(field: string, v: unknown): void; context: FieldContext; labelWidth?: number }) {
  return (
    <div className="grid grid-cols-[repeat(auto-fill,minmax(18rem,1fr))] gap-x-4 gap-y-1">
      {defs.map((def) => (
        <label key={def.field} className={`flex items-center gap-2 ${def.type.kind === "textarea" ? "col-span-full" : ""}`}>
          <span className={`${labelWidth ? "" : "w-36"} shrink-0 truncate text-gray-400`} style={labelWidth ? { width: labelWidth } : undefined}>{def.label}</span>
          <FieldInput def={def} value={record[def.field]} onChange={(v) => onChange(def.field, v)} context={context} />
        </label>
      ))}
    </div>
  );
}

export function ArmourTable({ vehicle, update }: BodyProps) {
  const armours = list<Row>(vehicle, "armours");
  return (
    <table className="text-xs">
      <thead>
        <tr>
          <th />
          {ARMOUR_COLUMNS.map(([a, b, f]) => <th key={f} className="px-1">{a}<br />{b}</th>)}
        </tr>
      </thead>
      <tbody>
        {ARMOUR_ROWS.map((row, i) => (
          <tr key={row}>
            <td className="pr-2 text-gray-400">{row}</td>
            {ARMOUR_COLUMNS.map(([, , f]) => (
              <td key={f}>
                <WholeNumberInput value={Number(armours[i]?.[f]) || 0} onChange={(v) => update({ armours: replaced(armours, i, { ...armours[i], [f]: v }) })} />
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function HeldCategories({ vehicle, update }: BodyProps) {
  const limits = list<number>(vehicle, "holdItemLimits");
  const extended = list<number>(vehicle, "holdItemExtendedLimits");
  const summary = heldSummary(limits, extended);
  const [open, setOpen] = useState(false);
  const setAll = (key: "holdItemLimits" | "holdItemExtendedLimits", v: number) => update({ [key]: new Array(30).fill(v) });
  if (summary.uniform && !open) {
    return (
      <div className="flex items-center gap-2">
        <span>All 30 categories:</span>
        Lim <WholeNumberInput value={summary.commonLimit ?? 0} onChange={(v) => setAll("holdItemLimits", v)} />
        Ext <WholeNumberInput value={summary.commonExtended ?? 0} onChange={(v) => setAll("holdItemExtendedLimits", v)} />
        <button className="btn-neon" onClick={() => setOpen(true)}>Expand All</button>
      </div>
    );
  }
  const column = (key: "holdItemLimits" | "holdItemExtendedLimits", common: number | null) =>
    common === null ? (
      <span className="flex items-center gap-1">
        <input className="input-neon w-16" placeholder="—" onKeyDown={(e) => e.key === "Enter" && /^-?\d+$/.test(e.currentTarget.value) && setAll(key, Number(e.currentTarget.value))} />
      </span>
    ) : (
      <WholeNumberInput value={common} onChange={(v) => setAll(key, v)} />
    );
  return (
    <div>
      <div className="mb-2 flex items-center gap-2">
        <span>Set All:</span> Lim {column("holdItemLimits", summary.commonLimit)} Ext {column("holdItemExtendedLimits", summary.commonExtended)}
        <span className="text-gray-400">{summary.differing} differ</span>
        {summary.uniform && <button className="btn-neon" onClick={() => setOpen(false)}>Collapse</button>}
      </div>
      <div className="grid grid-cols-3 gap-1 text-xs">
        {Array.from({ length: 30 }, (_, i) => (
          <span key={i} className="flex items-center gap-1">
            <span className="w-8 text-gray-400">#{i}</span>
            <WholeNumberInput value={limits[i] ?? 0} onChange={(v) => update({ holdItemLimits: replaced(limits, i, v) })} />
            <WholeNumberInput value={extended[i] ?? 0} onChange={(v) => update({ holdItemExtendedLimits: replaced(extended, i, v) })} />
          </span>
        ))}
      </div>
    </div>
  );
}

export function SoccerBody(props: BodyProps) {
  const { vehicle, update, context } = props;
  const [style, setStyle] = useState<1 | 2>(1);
  const p = `style${style}`;
  const styleFields: FieldDef[] = [
    { label: "BallSpeed", field: `${p}BallSpeed`, type: { kind: "number" } },
    { label: "LowFireAngle", field: `${p}LowFireAngle`, type: { kind: "number" } },
    { label: "HighFireAngle", field: `${p}HighFireAngle`, type: { kind: "number" } },
    { label: "KeyAssign", field: `${p}KeyAssignment`, type: { kind: "number" } },
    { label: "Friction", field: `${p}BallFriction`, type: { kind: "number" } },
  ];
  const modifiers = list<number>(vehicle, "terrainModifiers");
  const onChange = (field: string, v: unknown) => update({ [field]: v });
  return (
    <div className="flex flex-col gap-2">
      <FieldRows
        defs={[
          { label: "ThrowTime", field: "throwTime", type: { kind: "number" } },
          { label: "AllowWeapons", field: "allowWeapons", type: { kind: "choice", options: [[0, "No"], [1, "Yes"]] } },
          { label: "BallCarryRoll", field: "ballCarryRollVehicleItem", type: { kind: "vehicle" } },
          { label: "BallCarryArmor", field: "ballCarryArmorVehicleItem", type: { kind: "vehicle" } },
        ]}
        record={vehicle}
        onChange={onChange}
        context={context}
      />
      <div className="flex items-center gap-2">
        <span>Throw Style</span>
        {([1, 2] as const).map((s) => (
          <button key={s} className={style === s ? "btn-neon-magenta" : "btn-neon"} onClick={() => setStyle(s)}>Style {s}</button>
        ))}
      </div>
      <FieldRows defs={styleFields} record={vehicle} onChange={onChange} context={context} />
      <div>Proximity per Terrain (16)</div>
      <div className="grid grid-cols-8 gap-1">
        {Array.from({ length: 16 }, (_, i) => (
          <WholeNumberInput key={i} value={modifiers[i] ?? -1} onChange={(v) => update({ terrainModifiers: replaced(modifiers, i, v) })} />
        ))}
      </div>
    </div>
  );
}

function GraphicRow({ label, graphic, onChange, zoom }: { label: string; graphic: Row | undefined; onChange(g: Row): void; zoom: number }) {
  const g = graphic ?? {};
  return (
    <div className="flex items-center gap-2">
      <span className="w-24 text-gray-400">{label}</span>
      <input className="input-neon w-28" placeholder="BlobName" value={String(g.blobName ?? "")} onChange={(e) => onChange({ ...g, blobName: e.target.value })} />
      <input className="input-neon w-36" placeholder="BlobId" value={String(g.blobId ?? "")} onChange={(e) => onChange({ ...g, blobId: e.target.value })} />
      <SpritePreview blobName={g.blobName as string} blobId={g.blobId as string} zoom={zoom} />
    </div>
  );
}

export function TickSlots({ vehicle, update, context, zoom }: BodyProps) {
  const slots = list<Row>(vehicle, "sprites");
  return (
    <div className="flex flex-col gap-3">
      {["Ground Level Tick Mark", "Firing Height Tick Mark"].map((title, i) => (
        <div key={title}>
          <div className="text-cyan-200">{title}</div>
          <FieldRows defs={TICK_FIELDS} record={slots[i] ?? {}} onChange={(f, v) => update({ sprites: replaced(slots, i, { ...slots[i], [f]: v }) })} context={context} />
          <GraphicRow label="Graphic" graphic={slots[i]?.blob as Row} zoom={zoom} onChange={(g) => update({ sprites: replaced(slots, i, { ...slots[i], blob: g }) })} />
        </div>
      ))}
    </div>
  );
}

export function TerrainSpeeds({ vehicle, update }: BodyProps) {
  const rows = list<Row>(vehicle, "terrainSpeeds");
  const [sort, setSort] = useState<TerrainSort | null>(null);
  const set = (i: number, field: string, v: number) => update({ terrainSpeeds: replaced(rows, i, { ...rows[i], [field]: v }) });
  return (
    <table className="text-xs" data-testid="terrain-speeds">
      <thead>
        <tr>
          <th>T#</th>
          {TERRAIN_COLUMNS.map(([label, field]) => (
            <th key={field} className="cursor-pointer px-1" onClick={() => setSort(nextTerrainSort(sort, field))}>
              {label}{sort?.column === field ? (sort.descending ? " ▼" : " ▲") : ""}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {sortedTerrainRows(rows, sort).map((i) => (
          <tr key={i}>
            <td className="pr-1 text-gray-400">{i}</td>
            {TERRAIN_COLUMNS.map(([, field]) => (
              <td key={field}>
                {field === "rollAllowed" ? (
                  <button className="btn-neon w-12" onClick={() => set(i, field, nextRollAllowed(Number(rows[i]?.[field]) || 0))}>{Number(rows[i]?.[field]) || 0}</button>
                ) : (
                  <WholeNumberInput value={Number(rows[i]?.[field]) || 0} onChange={(v) => set(i, field, v)} />
                )}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function BuildProducts({ vehicle, update, context }: BodyProps) {
  const products = list<Row>(vehicle, "products");
  const [chosen, setChosen] = useState(0);
  const label = (p: Row | undefined, i: number) =>
    `Product ${i + 1}${p?.title ? `: ${String(p.title)}` : ""}${Number(p?.productToCreate) ? ` [${String(p?.productToCreate)}]` : ""}`;
  return (
    <div className="flex flex-col gap-2">
      <select className="input-neon max-w-md" value={chosen} onChange={(e) => setChosen(Number(e.target.value))}>
        {Array.from({ length: 16 }, (_, i) => <option key={i} value={i}>{label(products[i], i)}</option>)}
      </select>
      <FieldRows defs={PRODUCT_FIELDS} record={products[chosen] ?? {}} onChange={(f, v) => update({ products: replaced(products, chosen, { ...products[chosen], [f]: v }) })} context={context} />
    </div>
  );
}

export function GraphicsAndSounds({ section, ...props }: BodyProps & { section: SectionDef }) {
  const { vehicle, update, zoom, soundVolume } = props;
  return (
    <div className="flex flex-col gap-1">
      {section.graphics?.map(([label, field]) => (
        <GraphicRow key={field} label={label} graphic={vehicle[field] as Row} zoom={zoom} onChange={(g) => update({ [field]: g })} />
      ))}
      {section.sounds?.map(([label, field]) => {
        const s = (vehicle[field] as Row) ?? {};
        return (
          <div key={field} className="flex items-center gap-2">
            <span className="w-24 text-gray-400">{label} (sound)</span>
            <input className="input-neon w-28" value={String(s.blobName ?? "")} onChange={(e) => update({ [field]: { ...s, blobName: e.target.value } })} />
            <input className="input-neon w-36" value={String(s.blobId ?? "")} onChange={(e) => update({ [field]: { ...s, blobId: e.target.value } })} />
            <button className="btn-neon" onClick={() => void playIndexedSound(String(s.blobName ?? ""), String(s.blobId ?? ""), soundVolume).catch(() => {})}>▶</button>
          </div>
        );
      })}
    </div>
  );
}
