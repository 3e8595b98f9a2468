// Hosts the weapon-test panels over the game: while the game HUD is hidden, the frame of the active
// panel (the view shows the panel selector beside it). Sliders of the graphic editors reach the host at most once a frame.
import { useEffect, useMemo } from "react";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { ToolPanelFrame } from "../ToolPanelFrame";
import { ChildrenPanel } from "./ChildrenPanel";
import { DamageTypesPanel } from "./DamageTypesPanel";
import { ExplodeChainPanel } from "./ExplodeChainPanel";
import { GraphicsPanel } from "./GraphicsPanel";
import { PhysicsPanel } from "./PhysicsPanel";
import { TimingPanel } from "./TimingPanel";
import { WeaponListPanel } from "./WeaponListPanel";
import { childProjectiles, displayItem, frameCoalescedUpdates, MULTI_USE, PROJECTILE, weaponPanelTitle, type ItemRecord, type UpdateItem } from "./weaponTestRules";

export interface WeaponTestPanelsProps {
  item: ItemRecord | null;
  allItems: readonly ItemRecord[];
  updateItem: UpdateItem;
  itemNameMap: ReadonlyMap<number, string>;
  onSelectItem?: (id: number) => void;
}

const animationFrames = {
  request: (fn: () => void) => requestAnimationFrame(fn),
  cancel: (h: number) => cancelAnimationFrame(h),
};

export function WeaponTestPanels({ item, allItems, updateItem, itemNameMap, onSelectItem }: WeaponTestPanelsProps) {
  const hudVisible = usePlaygroundStore((s) => s.morvaskHud.visible);
  const active = usePlaygroundStore((s) => s.playgroundPanels.activePanel);
  const latest = useMemo(() => ({ update: updateItem }), []); // eslint-disable-line react-hooks/exhaustive-deps
  latest.update = updateItem;
  const soon = useMemo(() => frameCoalescedUpdates((id, patch) => latest.update(id, patch), animationFrames), [latest]);
  useEffect(() => () => soon.drop(), [soon]);

  if (hudVisible) return null;
  // Without an equipped weapon only the weapon list shows, so one can be picked.
  if (!item) {
    return active === "weapons" && onSelectItem ? (
      <ToolPanelFrame panelId="weapons" title="Weapons">
        <WeaponListPanel items={allItems} current={0} onSelect={onSelectItem} />
      </ToolPanelFrame>
    ) : null;
  }
  const children = childProjectiles(item, allItems);
  const title = weaponPanelTitle(active, {
    hasDisplayItem: displayItem(item, children) !== null,
    canSelect: onSelectItem !== undefined,
    isProjectile: item.itemType === PROJECTILE,
    isMultiUse: item.itemType === MULTI_USE,
    childCount: children.length,
  });
  const props = { item, items: allItems, names: itemNameMap, children, update: updateItem, updateSoon: soon.call };
  const content = () => {
    switch (active) {
      case "physics":
        return <PhysicsPanel {...props} />;
      case "timing":
        return <TimingPanel item={item} write={(patch) => updateItem(item.id, patch)} />;
      case "graphics":
        return <GraphicsPanel {...props} />;
      case "children":
        return item.itemType === PROJECTILE ? <ExplodeChainPanel {...props} /> : <ChildrenPanel {...props} />;
      case "damage":
        return <DamageTypesPanel {...props} />;
      case "weapons":
        return <WeaponListPanel items={allItems} current={item.id} onSelect={(id) => onSelectItem?.(id)} />;
      default:
        return null;
    }
  };
  return (
    <>
      {title && active && (
        <ToolPanelFrame key={`${active}:${item.id}`} panelId={active} title={title}>
          {content()}
        </ToolPanelFrame>
      )}
    </>
  );
}
