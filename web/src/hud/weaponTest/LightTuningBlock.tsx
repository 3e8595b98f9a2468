// The light-band glow floor, applied and saved at once.
import { useEffect, useState } from "react";
import { LIGHT_PERMUTATION_BRIGHTNESS, LIGHT_TUNING_DEFAULTS, lightTuning, onLightTuning, resetLightTuning, setLightTuning } from "../../render/gpu/lightTuning";
import { PlainSlider, SectionHeading } from "./widgets";
import { roundHalfUp } from "./widgetRules";

export function LightTuningBlock() {
  const [floor, setFloor] = useState(() => lightTuning().lpAlphaFloor);
  useEffect(() => onLightTuning((t) => setFloor(t.lpAlphaFloor)), []);
  const percent = roundHalfUp(floor * 100);
  return (
    <div data-testid="light-tuning">
      <SectionHeading accent="grey">Light Tuning</SectionHeading>
      <div className="flex items-center">
        <div className="flex-1">
          <PlainSlider label="LP Alpha %" min={0} max={100} value={percent} onChange={(v) => setLightTuning({ lpAlphaFloor: v / 100 })} />
        </div>
        {percent !== roundHalfUp(LIGHT_TUNING_DEFAULTS.lpAlphaFloor * 100) && (
          <button type="button" className="rounded border border-gray-700 px-1" onClick={() => resetLightTuning()}>Reset</button>
        )}
      </div>
      <div className="text-[10px] text-gray-500">
        Sprite alpha floor for light permutation glow (instant). ZPK base alpha: {LIGHT_PERMUTATION_BRIGHTNESS}x
      </div>
    </div>
  );
}
