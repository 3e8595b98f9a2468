// The graphics of one child projectile, tab by tab (sliders coalesced).
import { useState } from "react";
import { GraphicEditor, type GraphicChange } from "./GraphicEditor";
import { Tabs } from "./GraphicsPanel";
import { graphicOf, PROJECTILE, PROJECTILE_TABS, tabField, type GraphicTab, type ItemRecord } from "./weaponTestRules";

export function ChildGraphicEditor({ child, onChange, onSlide }: {
  child: ItemRecord | undefined; onChange(field: string, change: GraphicChange): void; onSlide(field: string, change: GraphicChange): void;
}) {
  const [tab, setTab] = useState<GraphicTab>("Proj");
  if (child?.itemType !== PROJECTILE) return null;
  const field = tabField(tab);
  return (
    <div className="mt-1 rounded border border-gray-700 p-1" data-testid="child-graphic-editor">
      <Tabs tabs={PROJECTILE_TABS.map(([t]) => t)} active={tab} onTab={setTab} />
      <GraphicEditor heading={tab} graphic={graphicOf(child, field)} onChange={(c) => onChange(field, c)} onSlide={(c) => onSlide(field, c)} />
    </div>
  );
}
