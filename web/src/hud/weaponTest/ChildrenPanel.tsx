// A multi-use item's child slots: a table with in-place offsets, selection, inverse-linked pairs,
// a single-row editor, a pair box and bulk edits. Links live in the panel only.
import { useState } from "react";
import { ChildGraphicEditor } from "./ChildGraphicEditor";
import { ItemPicker } from "./pickers";
import { NumberBox } from "./widgets";
import { typedInteger } from "./widgetRules";
import { childSlots, itemById, LINK_MODES, mergedGraphic, type ChildSlot, type ItemRecord, type UpdateItem } from "./weaponTestRules";
import {
  addInverse, bulkApply, bulkSet, childGraphicTargets, clickRow, deleteRows, duplicateRow, editRow, findInversePairs, firstEmptySlot, linkSlots,
  unlinkSlot, type BulkTexts,
} from "./childSlotRules";

const EMPTY_TEXTS: BulkTexts = { dX: "", dY: "", dZ: "", dA: "" };
const OFFSETS = [["dX", "deltaX"], ["dY", "deltaY"], ["dZ", "deltaZ"], ["dA", "deltaAngle"]] as const;
const btn = "rounded border border-gray-700 px-1 hover:bg-gray-800";

function LinkModeSelect({ value, onChange }: { value: number | ""; onChange(mode: number): void }) {
  return (
    <select className="rounded border border-gray-700 bg-gray-900" value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {value === "" && <option value="">Link...</option>}
      {LINK_MODES.map((m, i) => <option key={m} value={i}>{m}</option>)}
    </select>
  );
}

export function ChildrenPanel({ item, items, names, update, updateSoon }: {
  item: ItemRecord; items: readonly ItemRecord[]; names: ReadonlyMap<number, string>; update: UpdateItem; updateSoon: UpdateItem;
}) {
  const slots = childSlots(item);
  const [links, setLinks] = useState(() => findInversePairs(slots));
  const [selected, setSelected] = useState<number[]>([]);
  const [anchor, setAnchor] = useState<number | null>(null);
  const [gfxRow, setGfxRow] = useState<number | null>(null);
  const [syncGfx, setSyncGfx] = useState(false);
  const [texts, setTexts] = useState<BulkTexts>(EMPTY_TEXTS);
  const write = (next: ChildSlot[]) => update(item.id, { children: next });
  const rows = slots.map((s, i) => i).filter((i) => slots[i].itemID !== 0);
  const pairs = links.size / 2;
  const allSelected = rows.length > 0 && rows.every((r) => selected.includes(r));
  const remove = (gone: number[]) => {
    const out = deleteRows(slots, links, gone);
    write(out.slots);
    setLinks(out.links);
    setSelected((s) => s.filter((r) => !gone.includes(r)));
    if (gfxRow !== null && gone.includes(gfxRow)) setGfxRow(null);
  };
  const childGraphic = (row: number, field: string, change: Parameters<typeof mergedGraphic>[2], soon: boolean) => {
    const child = itemById(items, slots[row].itemID);
    if (!child) return;
    const record = mergedGraphic(child, field, change);
    for (const id of childGraphicTargets(slots, selected, child.id, syncGfx)) (soon ? updateSoon : update)(id, { [field]: record });
  };
  const single = selected.length === 1 ? selected[0] : null;
  const pair = selected.length === 2 ? selected : null;

  return (
    <div data-testid="children-panel">
      <div className="mb-1 flex items-center gap-2">
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={syncGfx} onChange={(e) => setSyncGfx(e.target.checked)} />
          Sync Gfx
        </label>
        {pairs > 0 && <span className="text-cyan-300">{pairs} pair{pairs > 1 ? "s" : ""}</span>}
        <span className="flex-1" />
        <button type="button" className={btn} onClick={() => setSelected(allSelected ? [] : rows)}>{allSelected ? "None" : "All"}</button>
        {selected.length > 0 && <span>{selected.length} sel</span>}
      </div>
      <table className="w-full">
        <thead className="text-gray-400">
          <tr>{["#", "Item", "dX", "dY", "dZ", "dA"].map((h) => <th key={h} className="text-left font-normal">{h}</th>)}</tr>
        </thead>
        <tbody>
          {rows.map((i) => {
            const partner = links.get(i);
            const nextToPartner = partner !== undefined && Math.abs(partner - i) === 1;
            return (
              <tr
                key={i}
                data-testid="child-row"
                className={`cursor-pointer ${selected.includes(i) ? "bg-orange-900/40" : "hover:bg-gray-800"}`}
                style={nextToPartner ? { borderLeft: "2px solid #22d3ee" } : undefined}
                onClick={(e) => {
                  setSelected(clickRow(selected, anchor, i, { ctrl: e.ctrlKey || e.metaKey, shift: e.shiftKey }, slots));
                  setAnchor(i);
                }}
              >
                <td style={partner !== undefined ? { color: "#22d3ee" } : undefined} title={partner !== undefined ? `Inverse-linked with #${partner} — editing dX/dA auto-negates partner` : undefined}>{i}</td>
                <td className="max-w-[90px] truncate">{names.get(slots[i].itemID) || `#${slots[i].itemID}`}</td>
                {OFFSETS.map(([label, field]) => (
                  <td key={field} onClick={(e) => e.stopPropagation()}>
                    <NumberBox label={`${label} ${i}`} width={40} value={slots[i][field]} onChange={(v) => write(editRow(slots, links, i, { [field]: v }))} />
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
      {single !== null && slots[single] && (
        <div className="mt-1 rounded border border-gray-700 p-1" data-testid="row-editor">
          <div className="flex items-center gap-1">
            <ItemPicker label="Child Item" value={slots[single].itemID} names={names} onChange={(id) => write(editRow(slots, links, single, { itemID: id }))} />
            <LinkModeSelect value={slots[single].linkMode} onChange={(m) => write(editRow(slots, links, single, { linkMode: m }))} />
          </div>
          <div className="mt-1 flex flex-wrap gap-1">
            {links.get(single) === undefined && firstEmptySlot(slots, single) >= 0 && (
              <button type="button" className={btn} title="Create inverse copy (negated dX & dA)" onClick={() => {
                const made = addInverse(slots, links, single);
                if (!made) return;
                write(made.slots);
                setLinks(made.links);
              }}>+ inverse</button>
            )}
            {links.get(single) !== undefined && (
              <button type="button" className={`${btn} text-cyan-300`} title={`Linked with #${links.get(single)} — dX/dA auto-negate. Click to select pair.`} onClick={() => setSelected([single, links.get(single)!].sort((a, b) => a - b))}>
                ↔ #{links.get(single)}
              </button>
            )}
            <button type="button" className={btn} onClick={() => { const next = duplicateRow(slots, single); if (next) write(next); }}>dup</button>
            <button type="button" className={btn} onClick={() => setGfxRow(gfxRow === single ? null : single)}>gfx</button>
            <button type="button" className={btn} onClick={() => remove([single])}>del</button>
          </div>
        </div>
      )}
      {pair && (
        <div className="mt-1 rounded border border-cyan-800 p-1" data-testid="pair-box">
          <div className="flex items-center gap-1">
            <span>#{pair[0]} &amp; #{pair[1]}</span>
            {links.get(pair[0]) === pair[1] ? (
              <>
                <span className="text-cyan-300">inverse-linked</span>
                <button type="button" className={btn} onClick={() => setLinks(unlinkSlot(links, pair[0]))}>Unlink</button>
              </>
            ) : (
              <>
                <span className="text-gray-400">not linked</span>
                <button type="button" className={btn} title="Link as inverse pair — editing dX or dA on one auto-negates the other" onClick={() => setLinks(linkSlots(links, pair[0], pair[1]))}>Link Inverse</button>
              </>
            )}
          </div>
          <div className="text-[10px] text-gray-500">
            {links.get(pair[0]) === pair[1] ? "Editing dX or dA on either row auto-negates the partner" : "Link to sync dX/dA as inverse values (e.g. 35 ↔ -35)"}
          </div>
        </div>
      )}
      {selected.length > 1 && (
        <div className="mt-1 rounded border border-orange-800 p-1" data-testid="bulk-box">
          <div>Set {selected.length} selected</div>
          <div className="flex items-center gap-1">
            {OFFSETS.map(([label]) => (
              <input key={label} aria-label={`bulk ${label}`} placeholder="-" className="w-10 rounded border border-gray-700 bg-gray-900 px-1" value={texts[label]} onChange={(e) => setTexts({ ...texts, [label]: e.target.value })} />
            ))}
            <button type="button" className={btn} onClick={() => {
              write(bulkApply(slots, selected, texts, typedInteger));
              setTexts(EMPTY_TEXTS);
            }}>Apply</button>
          </div>
          <div className="mt-1 flex items-center gap-1">
            <LinkModeSelect value="" onChange={(m) => write(bulkSet(slots, selected, { linkMode: m }))} />
            <ItemPicker label="Bulk Item" value={0} names={names} noneLabel="Set Item..." onChange={(id) => id && write(bulkSet(slots, selected, { itemID: id }))} />
            <button type="button" className={btn} onClick={() => { remove(selected); setSelected([]); setGfxRow(null); }}>Delete</button>
          </div>
        </div>
      )}
      {gfxRow !== null && slots[gfxRow]?.itemID ? (
        <ChildGraphicEditor
          child={itemById(items, slots[gfxRow].itemID)}
          onChange={(f, c) => childGraphic(gfxRow, f, c, false)}
          onSlide={(f, c) => childGraphic(gfxRow, f, c, true)}
        />
      ) : null}
    </div>
  );
}
