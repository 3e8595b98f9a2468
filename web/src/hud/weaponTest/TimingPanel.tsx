// Fire rate, reload and, for a projectile, its alive and inactive times.
import { useState } from "react";
import { NumberBox, NumberField, PlainSlider, Row, SectionHeading } from "./widgets";
import { PROJECTILE, type ItemRecord, type ItemPatch } from "./weaponTestRules";

const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

function LinkedPair({ label, first, second, item, write }: {
  label: string; first: string; second: string; item: ItemRecord; write(patch: ItemPatch): void;
}) {
  const [linked, setLinked] = useState(true);
  return (
    <>
      <div className="flex items-center">
        <div className="flex-1">
          <PlainSlider label={label} min={0} max={2000} step={10} value={n(item[first])} onChange={(v) => write(linked ? { [first]: v, [second]: v } : { [first]: v })} />
        </div>
        <button type="button" className="px-1 text-amber-400" title={linked ? "Unlink normal/partial" : "Link normal/partial"} onClick={() => setLinked(!linked)}>
          {linked ? "⛓" : "⊘"}
        </button>
      </div>
      {!linked && <PlainSlider label={"\u00a0\u00a0Partial"} min={0} max={2000} step={10} value={n(item[second])} onChange={(v) => write({ [second]: v })} />}
    </>
  );
}

export function TimingPanel({ item, write }: { item: ItemRecord; write(patch: ItemPatch): void }) {
  const field = (name: string) => ({ value: n(item[name]), onChange: (v: number) => write({ [name]: v }) });
  return (
    <div data-testid="timing-panel">
      <SectionHeading accent="amber">Fire Rate</SectionHeading>
      <PlainSlider label="Fire Delay" min={0} max={200} {...field("fireDelay")} />
      <PlainSlider label="Fire Delay O" min={0} max={200} {...field("fireDelayOther")} />
      <PlainSlider label="Prefire Dly" min={0} max={100} {...field("prefireDelay")} />
      <NumberField label="Max Fire Dly" {...field("maxFireDelay")} />
      <Row label="Ammo Cap">
        <NumberBox label="Ammo Cap" {...field("ammoCapacity")} />
        <span className="ml-2 text-gray-400">Per Shot</span>
        <NumberBox label="Per Shot" {...field("ammoUsedPerShot")} />
      </Row>
      <SectionHeading accent="amber">Reload</SectionHeading>
      <LinkedPair label="Reload" first="reloadDelayNormal" second="reloadDelayPartial" item={item} write={write} />
      <LinkedPair label="Async" first="reloadDelayAsync" second="reloadDelayAsyncPartial" item={item} write={write} />
      {item.itemType === PROJECTILE && (
        <>
          <SectionHeading accent="amber">Projectile</SectionHeading>
          <PlainSlider label="Alive" min={-500} max={500} step={10} {...field("aliveTime")} />
          <NumberField label="Inactive" {...field("inactiveTime")} />
        </>
      )}
    </div>
  );
}
