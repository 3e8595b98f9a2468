// The item store and the class screen over the game: F10 and F11 (their key bindings) open and
// close them through the zone's gates, and the store session learns the gates while mounted.
import { useEffect, useState } from "react";
import type { Item } from "../../formats/itm";
import type { ZoneTerrain } from "../../formats/zoneCfg";
import { bindingMatches } from "../../keys/keyBindings";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { classScreenRefusal, storeRefusal } from "../../itemStore/classes";
import { zoneScreensOf } from "../../itemStore/storeList";
import { useInventoryStore } from "../../stores/useGameStores";
import { ClassScreen } from "./ClassScreen";
import { StoreWindow } from "./StoreWindow";
import { TrainingRangePanel } from "./TrainingRangePanel";
import type { GameHandle } from "../../play/gameHandle";
import type { ZoneAssets } from "../../play/zoneAssets";
import type { DamageRecords } from "../../stores/damageRecords";
import type { StoreSession } from "./storeSession";

export interface StoreLayerProps {
  session: StoreSession;
  enabled: boolean;
  hidden: boolean;
  connected: boolean;
  spectating(): boolean;
  assets(): ZoneAssets | null;
  game(): GameHandle | null;
  records: DamageRecords;
  /** Enters the zone again (the training range's floor changed). */
  rebuild(): void;
  /** The terrain under the player; null outside the level. */
  terrain(): ZoneTerrain | null;
  equip(item: Item): void;
  say(text: string): void;
  playUiSound(name: string): void;
}

const typingIn = (t: EventTarget | null) => t instanceof HTMLTextAreaElement || (t instanceof HTMLInputElement && t.type !== "number");

export function StoreLayer(p: StoreLayerProps) {
  const storeOpen = useInventoryStore((s) => s.storeOpen);
  const [classOpen, setClassOpen] = useState(false);

  useEffect(() => {
    const gates = {
      storeRefusal: () => {
        const screens = zoneScreensOf(p.assets()?.settings ?? {});
        return storeRefusal({
          spectating: p.spectating(), spectatorsAllowed: screens.spectatorStore, screenExists: screens.storeScreenExists,
          offline: !p.connected, trainingRange: p.session.trainingRange, terrainAllowsStore: p.terrain()?.storeEnabled !== false,
        });
      },
      classRefusal: () => {
        const screens = zoneScreensOf(p.assets()?.settings ?? {});
        return classScreenRefusal({ spectating: p.spectating(), spectatorsAllowed: screens.spectatorSkills, screenExists: screens.skillScreenExists });
      },
      showClasses: setClassOpen,
    };
    p.session.screens = gates;
    return () => {
      if (p.session.screens === gates) p.session.screens = null;
    };
  });

  useEffect(() => {
    if (!p.enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.repeat || typingIn(e.target)) return;
      const bindings = keyBindingStore().getState().getActiveKeybindings();
      const is = (action: string) => {
        const b = bindings.find((x) => x.action === action);
        return b !== undefined && bindingMatches(b, e, bindings);
      };
      if (is("Toggle Store")) {
        e.preventDefault();
        if (useInventoryStore.getState().storeOpen) useInventoryStore.getState().setStoreOpen(false);
        else p.session.openStore().forEach(p.say);
      } else if (is("Toggle Skill Screen")) {
        e.preventDefault();
        if (classOpen) setClassOpen(false);
        else p.session.openClasses().forEach(p.say);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [p.enabled, p.session, classOpen]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!p.enabled || p.hidden) return null;
  const assets = p.assets();
  return (
    <>
      {p.session.trainingRange && (
        <TrainingRangePanel
          game={p.game} records={p.records} rebuild={p.rebuild} zoneFolder={assets?.folder ?? ""}
          items={assets?.items?.items ?? []} skills={assets?.skills?.skills ?? []} vehicles={assets?.vehicles?.items ?? []}
        />
      )}
      {storeOpen && (
        <StoreWindow
          session={p.session}
          connected={p.connected}
          onClose={() => useInventoryStore.getState().setStoreOpen(false)}
          equip={p.equip}
          say={p.say}
          playUiSound={p.playUiSound}
        />
      )}
      {classOpen && (
        <ClassScreen
          session={p.session}
          trainingRange={p.session.trainingRange}
          terrainAllowsClasses={() => p.terrain()?.skillEnabled !== false}
          onClose={() => setClassOpen(false)}
          say={p.say}
          playUiSound={p.playUiSound}
        />
      )}
    </>
  );
}
