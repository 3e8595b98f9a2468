// A projectile's explode item, and a quick editor of that item when it is a projectile too.
import { useState } from "react";
import { ChildGraphicEditor } from "./ChildGraphicEditor";
import { ItemPicker } from "./pickers";
import { NumberField, Row, SectionHeading } from "./widgets";
import { itemLabel } from "./widgetRules";
import { itemById, mergedGraphic, PROJECTILE, type ItemRecord, type UpdateItem } from "./weaponTestRules";

const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function ExplodeChainPanel({ item, items, names, update, updateSoon }: {
  item: ItemRecord; items: readonly ItemRecord[]; names: ReadonlyMap<number, string>; update: UpdateItem; updateSoon: UpdateItem;
}) {
  const [editing, setEditing] = useState(false);
  const explodeId = n(item.explodeItem);
  const target = itemById(items, explodeId);
  const field = (label: string, name: string) => (
    <NumberField key={name} label={label} value={n(target?.[name])} onChange={(v) => target && update(target.id, { [name]: v })} />
  );
  return (
    <div data-testid="explode-chain-panel">
      <SectionHeading>Explode Chain</SectionHeading>
      <Row label="Explode Item">
        <ItemPicker label="Explode Item" value={explodeId} names={names} onChange={(id) => update(item.id, { explodeItem: id })} />
      </Row>
      {target?.itemType === PROJECTILE && (
        <div className="mt-1 rounded border border-orange-700 p-1">
          <div className="flex items-center">
            <span className="flex-1 truncate text-orange-300">{itemLabel(names, target.id, "None")}</span>
            <button type="button" className="rounded border border-gray-700 px-1" onClick={() => setEditing(!editing)}>
              {editing ? "Close" : "Edit"}
            </button>
          </div>
          {!editing ? (
            <div className="text-gray-400">
              <div>Vel: {n(target.muzzleVelocity)} | Grav: {n(target.gravityAcceleration)}</div>
              <div>Alive: {n(target.aliveTime)} | Bounce: {n(target.bounceCount)}</div>
              <div>Explode: {itemLabel(names, n(target.explodeItem), "None")}</div>
            </div>
          ) : (
            <>
              {field("Muzzle Vel", "muzzleVelocity")}
              {field("Gravity", "gravityAcceleration")}
              {field("Alive", "aliveTime")}
              {field("Bounce", "bounceCount")}
              {field("Fire Delay", "fireDelay")}
              {field("Proximity", "proximityRadius")}
              <ChildGraphicEditor
                child={target}
                onChange={(f, c) => update(target.id, { [f]: mergedGraphic(target, f, c) })}
                onSlide={(f, c) => updateSoon(target.id, { [f]: mergedGraphic(target, f, c) })}
              />
            </>
          )}
        </div>
      )}
    </div>
  );
}
