// The item sections that are more than a list of fields: graphics and sounds, terrain energy
// costs, the damage and armour tables, multi slots, child items, upgrade and skill pairs.
import type { Row } from "../../formats/fieldPath";
import type { Item } from "../../formats/itm";
import { NamePicker, WholeNumberInput, type FieldContext } from "../vehicle-editor/FieldInput";
import { FieldRows } from "../vehicle-editor/VehicleSectionBodies";
import { ItemGraphicField, ItemSoundField } from "./ItemGraphicField";
import { DAMAGE_KINDS, DAMAGE_MODE_NAMES, damageShown, damageStored, graphicFieldsOf, lastUsedPair, soundFieldsOf, type ItemSectionDef } from "./itemSections";

export interface ItemBodyProps {
  item: Item;
  update(changes: Partial<Item>): void;
  context: FieldContext;
  labelWidth?: number;
  soundVolume: number;
}

const list = <T,>(item: Item, key: string): T[] => (Array.isArray(item[key]) ? (item[key] as T[]) : []);
const replaced = <T,>(items: readonly T[], length: number, index: number, value: T): T[] =>
  Array.from({ length: Math.max(length, items.length) }, (_, i) => (i === index ? value : items[i]));
const num = (v: unknown) => Number(v) || 0;

function NumberArray({ item, update, field, count, label }: ItemBodyProps & { field: string; count: number; label(i: number): string }) {
  const values = list<number>(item, field);
  return (
    <div className="grid grid-cols-4 gap-1">
      {Array.from({ length: count }, (_, i) => (
        <label key={i} className="flex items-center gap-1">
          <span className="w-10 text-right text-gray-500">{label(i)}</span>
          <WholeNumberInput testId={`${field}-${i}`} value={num(values[i])} onChange={(v) => update({ [field]: replaced(values, count, i, v) })} />
        </label>
      ))}
    </div>
  );
}

function DamageTable({ item, update }: ItemBodyProps) {
  const cell = (field: string, shown?: (v: number) => number, stored?: (v: number) => number) => (
    <WholeNumberInput testId={`field-${field}`} value={num(item[field])} shown={shown ? (v) => String(shown(v)) : undefined} stored={stored} onChange={(v) => update({ [field]: v })} />
  );
  return (
    <table className="text-xs" data-testid="damage-types">
      <thead>
        <tr>
          <th />
          {["Rad", "In", "Out", "Mode"].map((h) => <th key={h} className="px-1 text-cyan-200">{h}</th>)}
        </tr>
      </thead>
      <tbody>
        {DAMAGE_KINDS.map((kind) => (
          <tr key={kind}>
            <td className="pr-1 text-gray-400">{kind}</td>
            <td>{cell(`damage${kind}Radius`)}</td>
            <td>{cell(`damage${kind}Inner`, damageShown, damageStored)}</td>
            <td>{cell(`damage${kind}Outer`, damageShown, damageStored)}</td>
            <td>
              <select className="input-neon" value={num(item[`damage${kind}Mode`])} onChange={(e) => update({ [`damage${kind}Mode`]: Number(e.target.value) })}>
                {DAMAGE_MODE_NAMES.map(([v, name]) => <option key={v} value={v}>{name}</option>)}
              </select>
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function ArmorTable({ item, update }: ItemBodyProps) {
  return (
    <table className="text-xs" data-testid="armor-modifiers">
      <thead>
        <tr>
          <th />
          <th className="px-1 text-cyan-200">Self<br />Ign</th>
          <th className="px-1 text-cyan-200">Self<br />Red%</th>
        </tr>
      </thead>
      <tbody>
        {DAMAGE_KINDS.map((kind) => (
          <tr key={kind}>
            <td className="pr-1 text-gray-400">{kind}</td>
            {["SelfIgnore", "SelfReduction"].map((f) => (
              <td key={f}>
                <WholeNumberInput value={num(item[`armor${kind}${f}`])} onChange={(v) => update({ [`armor${kind}${f}`]: v })} />
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

const CHILD_FIELDS = [["deltaX", "dX"], ["deltaY", "dY"], ["deltaZ", "dZ"], ["deltaAngle", "dAng"], ["linkMode", "Link"]] as const;

function ChildItems({ item, update, context }: ItemBodyProps) {
  const children = list<Row>(item, "children");
  const set = (i: number, changes: Row) => update({ children: replaced(children, 32, i, { ...children[i], ...changes }) });
  return (
    <table className="text-xs" data-testid="child-items">
      <thead>
        <tr>
          <th>#</th>
          <th className="text-cyan-200">Item</th>
          {CHILD_FIELDS.map(([, h]) => <th key={h} className="text-cyan-200">{h}</th>)}
        </tr>
      </thead>
      <tbody>
        {Array.from({ length: 32 }, (_, i) => (
          <tr key={i} className={num(children[i]?.itemID) ? "" : "opacity-50"}>
            <td className="pr-1 text-gray-500">{i + 1}</td>
            <td><NamePicker value={num(children[i]?.itemID)} options={context.items} none="* None" onChange={(v) => set(i, { itemID: v })} /></td>
            {CHILD_FIELDS.map(([f]) => (
              <td key={f}><WholeNumberInput value={num(children[i]?.[f])} onChange={(v) => set(i, { [f]: v })} /></td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function UpgradePairs({ item, update, context }: ItemBodyProps) {
  const pairs = list<Row>(item, "upgradePairs");
  const last = lastUsedPair(pairs);
  const set = (i: number, changes: Row) => update({ upgradePairs: replaced(pairs, 16, i, { ...pairs[i], ...changes }) });
  return (
    <div className="flex flex-col gap-1" data-testid="upgrade-pairs">
      {Array.from({ length: 16 }, (_, i) => (
        <div key={i} className={`flex items-center gap-1 ${i > last ? "opacity-40" : ""}`}>
          <span className="w-10 text-gray-400">In {i + 1}</span>
          <NamePicker value={num(pairs[i]?.inputItemID)} options={context.items} none="* None" onChange={(v) => set(i, { inputItemID: v })} />
          <span className="text-gray-400">Out</span>
          <NamePicker value={num(pairs[i]?.outputItemID)} options={context.items} none="* None" onChange={(v) => set(i, { outputItemID: v })} />
        </div>
      ))}
    </div>
  );
}

function SkillPairs({ item, update, context }: ItemBodyProps) {
  const pairs = list<Row>(item, "skillPairs");
  const set = (i: number, changes: Row) => update({ skillPairs: replaced(pairs, 16, i, { ...pairs[i], ...changes }) });
  return (
    <div className="flex flex-col gap-1" data-testid="skill-pairs">
      {Array.from({ length: 16 }, (_, i) => (
        <div key={i} className="flex items-center gap-1">
          <span className="w-8 text-gray-400">ID</span>
          <WholeNumberInput value={num(pairs[i]?.skillID)} onChange={(v) => set(i, { skillID: v })} />
          <span className="text-gray-400">Logic</span>
          <input className="input-neon w-40 font-mono" value={String(pairs[i]?.logic ?? "")} onChange={(e) => set(i, { logic: e.target.value })} />
          <button className="btn-neon" title="Open the skill logic editor" onClick={() => context.openLogic(String(pairs[i]?.logic ?? ""), (logic) => set(i, { logic }))}>…</button>
        </div>
      ))}
    </div>
  );
}

/** The body of a section that is not a plain field list; null for plain ones. */
export function ItemSectionBody({ def, ...props }: ItemBodyProps & { def: ItemSectionDef }) {
  const { item, update } = props;
  switch (def.body) {
    case "graphics":
      return (
        <>
          {graphicFieldsOf(item.itemType).map(([label, field]) => (
            <ItemGraphicField key={field} label={label} field={field} graphic={item[field] as Row | undefined} onChange={(g) => update({ [field]: g })} />
          ))}
        </>
      );
    case "sounds":
      return (
        <>
          {soundFieldsOf(item.itemType).map(([label, field]) => (
            <ItemSoundField key={field} label={label} field={field} sound={item[field] as Row | undefined} volume={props.soundVolume} onChange={(s) => update({ [field]: s })} />
          ))}
        </>
      );
    case "energy":
      return <NumberArray {...props} field="energyCostTerrain" count={16} label={(i) => `T${i}`} />;
    case "damage":
      return <DamageTable {...props} />;
    case "armor":
      return <ArmorTable {...props} />;
    case "slots":
      return (
        <>
          <NumberArray {...props} field="slots" count={17} label={(i) => `#${i + 1}`} />
          <FieldRows defs={def.fields ?? []} record={item} onChange={(f, v) => update({ [f]: v })} context={props.context} labelWidth={props.labelWidth} />
        </>
      );
    case "children":
      return <ChildItems {...props} />;
    case "upgrades":
      return <UpgradePairs {...props} />;
    case "skills":
      return <SkillPairs {...props} />;
    default:
      return null;
  }
}
