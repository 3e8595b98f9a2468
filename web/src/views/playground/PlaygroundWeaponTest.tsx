// The weapon-test panels of the playground: they edit the zone's items in memory and the weapon
// the player fires; the canvas takes the changed items from its next frame.
import { useEffect, useMemo, useRef, useState } from "react";
import { WeaponTestPanels } from "../../hud/weaponTest/WeaponTestPanels";
import { itemNameMapOf, withItemUpdate, type ItemRecord } from "../../hud/weaponTest/weaponTestRules";
import { worldOfHandle, type GameHandle } from "../../play/gameHandle";
import type { ZoneAssets } from "../../play/zoneAssets";
import { usePlaygroundStore } from "../../stores/useGameStores";

const EQUIPPED_POLL_MS = 250;

export function PlaygroundWeaponTest({ game, zoneAssets, setZoneAssets }: {
  game(): GameHandle | null; zoneAssets: ZoneAssets | null; setZoneAssets(assets: ZoneAssets | null): void;
}) {
  const hudVisible = usePlaygroundStore((s) => s.morvaskHud.visible);
  const [equipped, setEquipped] = useState(0);
  // Several updates may come before the next render: each builds on the last one made.
  const latest = useRef<{ from: ZoneAssets | null; now: ZoneAssets | null }>({ from: null, now: null });
  if (latest.current.from !== zoneAssets && latest.current.now !== zoneAssets) latest.current = { from: zoneAssets, now: zoneAssets };

  useEffect(() => {
    if (hudVisible) return;
    const read = () => setEquipped(worldOfHandle(game() ?? {})?.itemId ?? 0);
    read();
    const timer = setInterval(read, EQUIPPED_POLL_MS);
    return () => clearInterval(timer);
  }, [hudVisible, game]);

  const items = (zoneAssets?.items?.items ?? []) as unknown as ItemRecord[];
  const names = useMemo(() => itemNameMapOf(items), [items]);
  const item = items.find((i) => i.id === equipped && i.itemType !== 18) ?? null;

  const updateItem = (id: number, patch: Record<string, unknown>) => {
    const assets = latest.current.now;
    const list = assets?.items;
    if (!assets || !list) return;
    const next = withItemUpdate(list.items as unknown as ItemRecord[], id, patch);
    if (next === (list.items as unknown)) return;
    const changed = { ...assets, items: { ...list, items: next as unknown as typeof list.items } };
    latest.current = { from: latest.current.from, now: changed };
    setZoneAssets(changed);
  };

  return (
    <WeaponTestPanels
      item={item}
      allItems={items}
      updateItem={updateItem}
      itemNameMap={names}
      onSelectItem={(id) => {
        game()?.setItem(id);
        setEquipped(id);
      }}
    />
  );
}
