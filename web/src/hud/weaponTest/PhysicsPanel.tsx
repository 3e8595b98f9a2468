// Flight physics of the projectile (or of the chosen child projectiles of a multi-use item).
import { EditSetChips, useEditSet, type WeaponPanelProps } from "./editSet";
import { AngleDial, FrictionSlider, InheritedSpeedControl, NumberField, PlainSlider, RangeSlider, SectionHeading, TwoSegmentSlider } from "./widgets";
import { rotationRangeMax } from "./widgetRules";
import { editTargets, shownChild, type ItemPatch } from "./weaponTestRules";

const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function PhysicsPanel({ item, children, update }: WeaponPanelProps) {
  const [set, setSet] = useEditSet(children);
  const shown = children.length ? shownChild(children, set) : item;
  if (!shown) return null;
  const write = (patch: ItemPatch) => {
    for (const id of editTargets(item, children, set)) update(id, patch);
  };
  const field = (name: string) => ({ value: n(shown[name]), onChange: (v: number) => write({ [name]: v }) });
  return (
    <div data-testid="physics-panel">
      <EditSetChips children={children} set={set} onSet={setSet} accent="#ef4444" />
      <TwoSegmentSlider label="Muzzle Vel" low={5000} high={20000} step={100} {...field("muzzleVelocity")} />
      <PlainSlider label="Gravity" min={-50} max={50} step={5} {...field("gravityAcceleration")} />
      <FrictionSlider {...field("horizontalFriction")} />
      <SectionHeading>Trajectory</SectionHeading>
      <AngleDial label="Lo Fire Ang" min={-360} max={360} {...field("lowFireAngle")} />
      <AngleDial label="Hi Fire Ang" min={-360} max={360} {...field("highFireAngle")} />
      <AngleDial label="Lo Rot Ang" {...field("lowRotationAngle")} />
      <AngleDial label="Hi Rot Ang" {...field("highRotationAngle")} />
      <InheritedSpeedControl {...field("inheritedSpeed")} />
      <NumberField label="Z Speed" {...field("inheritZSpeed")} />
      <PlainSlider label="Start Height" min={-100} max={100} step={5} {...field("startHeightAdjust")} />
      <SectionHeading>Bounce</SectionHeading>
      <PlainSlider label="Bounces" min={0} max={10} {...field("bounceCount")} />
      <PlainSlider label="H Spd %" min={0} max={1000} step={50} {...field("horizontalBounceSpeed")} />
      <PlainSlider label="Flr Bounces" min={0} max={10} {...field("floorBounceCount")} />
      <PlainSlider label="Flr V Spd %" min={0} max={1000} step={50} {...field("floorBounceVerticalSpeed")} />
      <PlainSlider label="Flr H Spd %" min={0} max={1000} step={50} {...field("floorBounceHorizontalSpeed")} />
      <NumberField label="Proximity" {...field("proximityRadius")} />
      <SectionHeading>Rotation</SectionHeading>
      <PlainSlider label="Rot Speed" min={-5000} max={5000} step={100} {...field("rotationalSpeed")} />
      <PlainSlider label="Rot Accel" min={-50} max={50} {...field("rotationalAcceleration")} />
      <RangeSlider
        label="Rot Time"
        start={n(shown.rotationalStartTime)}
        end={n(shown.rotationalEndTime)}
        max={rotationRangeMax(n(shown.aliveTime))}
        onChange={(r) => write({ rotationalStartTime: r.start, rotationalEndTime: r.end })}
      />
    </div>
  );
}
