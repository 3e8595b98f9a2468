// Graphics of the selected item: the light tuning, a projectile's five graphics, or a weapon's
// prefire graphic and its child projectiles' graphics.
import { useState } from "react";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { SpriteBrowser } from "../SpriteBrowser";
import { EditSetChips, useEditSet, type WeaponPanelProps } from "./editSet";
import { GraphicEditor, type GraphicChange } from "./GraphicEditor";
import { ItemPicker } from "./pickers";
import { LightTuningBlock } from "./LightTuningBlock";
import { PlainSlider, Row, SectionHeading } from "./widgets";
import {
  CHILD_TABS, childGraphicPatches, graphicOf, mergedGraphic, MULTI_USE, PROJECTILE, PROJECTILE_TABS, projectileGraphicPatch, shownChild, tabField,
  type GraphicRecord,
  type GraphicTab,
} from "./weaponTestRules";

/** Items with a prefire graphic: the weapon kinds. */
const WEAPON_KINDS = new Set([6, 7, 8, 11, 12, 14, 17]);

export function Tabs({ tabs, active, onTab }: { tabs: readonly GraphicTab[]; active: GraphicTab; onTab(t: GraphicTab): void }) {
  return (
    <div className="flex gap-1">
      {tabs.map((t) => (
        <button key={t} type="button" className={`rounded border px-1 ${t === active ? "border-purple-400 text-purple-300" : "border-gray-700 text-gray-400"}`} onClick={() => onTab(t)}>
          {t}
        </button>
      ))}
    </div>
  );
}

function SpriteBrowserToggle() {
  const open = usePlaygroundStore((s) => s.spritePaletteOpen);
  return (
    <button type="button" className={`rounded border px-1 ${open ? "border-purple-400 text-purple-300" : "border-gray-700"}`} onClick={() => usePlaygroundStore.getState().setSpritePaletteOpen(!open)}>
      Sprite Browser
    </button>
  );
}

/** While the sprite browser is open it starts at the graphic's sprite; a pick changes that graphic. */
function OpenSpriteBrowser({ graphic, onPick }: { graphic: GraphicRecord; onPick(change: GraphicChange): void }) {
  const open = usePlaygroundStore((s) => s.spritePaletteOpen);
  if (!open) return null;
  return (
    <SpriteBrowser
      blobName={graphic.blobName}
      blobId={graphic.blobId}
      onPick={(blobName, blobId) => onPick({ blobName, blobId })}
      onClose={() => usePlaygroundStore.getState().setSpritePaletteOpen(false)}
    />
  );
}

function ProjectileGraphics({ item, names, update, updateSoon }: WeaponPanelProps) {
  const [tab, setTab] = useState<GraphicTab>("Proj");
  const [sync, setSync] = useState(false);
  const field = tabField(tab);
  return (
    <>
      <Tabs tabs={PROJECTILE_TABS.map(([t]) => t)} active={tab} onTab={setTab} />
      <div className="my-1 flex items-center gap-2">
        <SpriteBrowserToggle />
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={sync} onChange={(e) => setSync(e.target.checked)} />
          Sync Proj + Trail
        </label>
      </div>
      <OpenSpriteBrowser graphic={graphicOf(item, field)} onPick={(c) => update(item.id, { [field]: mergedGraphic(item, field, c) })} />
      <GraphicEditor
        heading={tab}
        graphic={graphicOf(item, field)}
        onChange={(c) => update(item.id, { [field]: mergedGraphic(item, field, c) })}
        onSlide={(c) => updateSoon(item.id, projectileGraphicPatch(item, tab, c, sync))}
      />
      <PlainSlider label="Trail Delay" min={0} max={50} value={Number(item.trailDelay) || 0} onChange={(v) => update(item.id, { trailDelay: v })} />
      <SectionHeading>Explode Item</SectionHeading>
      <Row label="Item">
        <ItemPicker label="Explode Item" value={Number(item.explodeItem) || 0} names={names} onChange={(id) => update(item.id, { explodeItem: id })} />
      </Row>
    </>
  );
}

function ChildGraphics({ children, update, updateSoon }: WeaponPanelProps) {
  const [set, setSet] = useEditSet(children);
  const [tab, setTab] = useState<GraphicTab>("Proj");
  const [synced, setSynced] = useState<GraphicTab[]>(["Proj"]);
  const first = shownChild(children, set);
  if (!first) return null;
  const send = (write: typeof update) => (c: GraphicChange) => {
    for (const { id, patch } of childGraphicPatches(children, set, synced.includes(tab) ? synced : [...synced, tab], c)) write(id, patch);
  };
  return (
    <>
      <SectionHeading accent="grey">Child Graphics</SectionHeading>
      <EditSetChips children={children} set={set} onSet={setSet} accent="#a855f7" />
      <div className="flex flex-wrap gap-1">
        {CHILD_TABS.map((t) => (
          <span key={t} className="flex items-center gap-0.5">
            <button
              type="button"
              className={`rounded border px-1 ${t === tab ? "border-purple-400 text-purple-300" : "border-gray-700 text-gray-400"}`}
              onClick={() => {
                setTab(t);
                setSynced((s) => (s.includes(t) ? s : [...s, t]));
              }}
            >
              {t}
            </button>
            <input
              type="checkbox"
              aria-label={`Sync ${t}`}
              title={t === tab ? "Active tab always synced" : `Sync ${t}`}
              disabled={t === tab}
              checked={t === tab || synced.includes(t)}
              onChange={(e) => setSynced((s) => (e.target.checked ? [...s, t] : s.filter((x) => x !== t)))}
            />
          </span>
        ))}
      </div>
      <div className="my-1">
        <SpriteBrowserToggle />
      </div>
      <OpenSpriteBrowser graphic={graphicOf(first, tabField(tab))} onPick={send(update)} />
      <GraphicEditor heading={tab} graphic={graphicOf(first, tabField(tab))} onChange={send(update)} onSlide={send(updateSoon)} />
    </>
  );
}

export function GraphicsPanel(props: WeaponPanelProps) {
  const { item, update, updateSoon } = props;
  return (
    <div data-testid="graphics-panel">
      <LightTuningBlock />
      {item.itemType === PROJECTILE && <ProjectileGraphics {...props} />}
      {item.itemType !== PROJECTILE && WEAPON_KINDS.has(item.itemType) && (
        <>
          <GraphicEditor
            heading="Prefire"
            graphic={graphicOf(item, "prefireGraphic")}
            onChange={(c) => update(item.id, { prefireGraphic: mergedGraphic(item, "prefireGraphic", c) })}
            onSlide={(c) => updateSoon(item.id, { prefireGraphic: mergedGraphic(item, "prefireGraphic", c) })}
          />
          {item.itemType === MULTI_USE && props.children.length > 0 && <ChildGraphics {...props} />}
        </>
      )}
    </div>
  );
}
