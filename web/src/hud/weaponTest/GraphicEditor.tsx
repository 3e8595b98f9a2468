// One graphic record's editor: archive and sprite choices, colour sliders, light band, animation time.
import { useMemo } from "react";
import { useMapViewerStore } from "../../services/mapViewerStore";
import { SearchPicker } from "./pickers";
import { ColourAdjustSlider, LightSlider, NumberBox, Row } from "./widgets";
import { archiveList, spriteList, typedInteger } from "./widgetRules";
import type { GraphicRecord } from "./weaponTestRules";

export type GraphicChange = Partial<GraphicRecord>;

const nonNegative = (t: string) => {
  const v = typedInteger(t);
  return v === undefined || v < 0 ? undefined : v;
};

export function GraphicEditor({ heading, graphic, onChange, onSlide }: {
  heading: string; graphic: GraphicRecord; onChange(change: GraphicChange): void; onSlide?(change: GraphicChange): void;
}) {
  const index = useMapViewerStore((s) => s.zpkIndex);
  const entries = useMemo(() => [...index.values()], [index]);
  const archives = useMemo(() => archiveList(entries), [entries]);
  const sprites = useMemo(() => (graphic.blobName ? spriteList(entries, graphic.blobName) : []), [entries, graphic.blobName]);
  const slide = onSlide ?? onChange;
  return (
    <div className="mt-1">
      <div className="text-[10px] font-bold uppercase text-purple-300">{heading}</div>
      <Row label="BLO">
        <SearchPicker label={`${heading} BLO`} value={graphic.blobName} options={archives} onChange={(v) => onChange({ blobName: v, blobId: "" })} />
      </Row>
      <Row label="Sprite">
        <SearchPicker label={`${heading} Sprite`} value={graphic.blobId} options={sprites} noneLabel="* Sprite" onChange={(v) => onChange({ blobId: v })} />
      </Row>
      <ColourAdjustSlider label="Hue" value={graphic.hue} onChange={(v) => slide({ hue: v })} />
      <ColourAdjustSlider label="Saturation" value={graphic.saturation} onChange={(v) => slide({ saturation: v })} />
      <ColourAdjustSlider label="Value" value={graphic.value} onChange={(v) => slide({ value: v })} />
      <LightSlider value={graphic.lightPermutation} onChange={(v) => slide({ lightPermutation: v })} />
      <Row label="Anim Time">
        <NumberBox label="Anim Time" value={graphic.animationTime} accept={nonNegative} onChange={(v) => slide({ animationTime: v })} />
        <span>ms</span>
      </Row>
    </div>
  );
}
