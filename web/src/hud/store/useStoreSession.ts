// The playground's item store session, wired to the network controller, the inventory and
// key-binding stores and the game.
import { useMemo } from "react";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { netController } from "../../net/netController";
import type { GameHandle } from "../../play/gameHandle";
import type { ZoneAssets } from "../../play/zoneAssets";
import { useInventoryStore } from "../../stores/useGameStores";
import { StoreSession } from "./storeSession";

export interface StoreSessionLinks {
  game(): GameHandle | null;
  assets(): ZoneAssets | null;
  zoneName(): string;
  spectating(): boolean;
  ownedSkills(): ReadonlySet<number> | null;
  say(text: string, kind?: string): void;
  playUiSound(name: string): void;
}

const warn = (what: string) => (err: unknown) => console.warn(`[Net] ${what} failed:`, err);

export function createPlaygroundStoreSession(l: StoreSessionLinks): StoreSession {
  const connected = () => netController.state === "in_zone";
  return new StoreSession({
    connected,
    spectating: l.spectating,
    zoneName: l.zoneName,
    items: () => l.assets()?.items?.items ?? [],
    skills: () => l.assets()?.skills?.skills ?? [],
    ownedSkills: () => (connected() ? l.ownedSkills() : null),
    inventory: useInventoryStore,
    keys: () => keyBindingStore().getState(),
    sendShop: (itemId, quantity) => void netController.sendShop(itemId, quantity).catch(warn("sendShop")),
    sendShopSkill: (skillId) => void netController.sendShopSkill(skillId).catch(warn("sendShopSkill")),
    dropItem: (itemId, quantity) => l.game()?.dropItem(itemId, quantity) ?? false,
    say: l.say,
    playSound: () => l.playUiSound("noAmmo"),
    wipeScore: () => {
      l.game()?.setPlayerBounty(0);
      l.game()?.setPlayerExperience(0);
    },
    rewards: (energy, experience) => {
      if (energy) l.game()?.addEnergy(energy);
      if (experience) l.game()?.addExperience(experience);
    },
    now: () => performance.now(),
    setTimer: (fn, ms) => setTimeout(fn, ms),
  });
}

export function useStoreSession(links: StoreSessionLinks): StoreSession {
  return useMemo(() => createPlaygroundStoreSession(links), []); // eslint-disable-line react-hooks/exhaustive-deps
}
