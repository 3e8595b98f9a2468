// The playground's item store session, wired to the network controller, the inventory and
// key-binding stores and the game.
import { useEffect, useMemo } from "react";
import type { Item } from "../../formats/itm";
import type { ZoneTerrain } from "../../formats/zoneCfg";
import { terrainAt, TILE_PX, type SimLevel } from "../../game/terrain";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { netController } from "../../net/netController";
import { worldOfHandle, type GameHandle } from "../../play/gameHandle";
import type { ZoneAssets } from "../../play/zoneAssets";
import { useInventoryStore } from "../../stores/useGameStores";
import { StoreSession } from "./storeSession";
import { LifeWatch, type LifeEvent } from "./lifeWatch";

export { StoreLayer } from "./StoreLayer";

export interface StoreSessionLinks {
  game(): GameHandle | null;
  assets(): ZoneAssets | null;
  zoneName(): string;
  spectating(): boolean;
  ownedSkills(): ReadonlySet<number> | null;
  say(text: string, kind?: string): void;
  playUiSound(name: string): void;
  /** The player's id in the zone, when connected. */
  ownId?(): number | null;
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
    switchVehicle: (id) => void l.game()?.switchVehicle(id),
    markSlotsDone: () => keyBindingStore().getState().markZoneInitDone(l.zoneName()),
    now: () => performance.now(),
    setTimer: (fn, ms) => setTimeout(fn, ms),
  });
}

export function useStoreSession(links: StoreSessionLinks): StoreSession {
  const session = useMemo(() => createPlaygroundStoreSession(links), []); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    const watch = new LifeWatch({ died: () => session.died(), respawned: () => session.respawned() });
    return netController.on((e) => watch.event(e as LifeEvent, links.ownId?.() ?? null));
  }, [session]); // eslint-disable-line react-hooks/exhaustive-deps
  return session;
}

/** The terrain under the player from the level's floors and the zone's terrain table. */
export function terrainUnder(level: SimLevel | null, terrains: readonly ZoneTerrain[] | undefined, at: { x: number; y: number } | null): ZoneTerrain | null {
  if (!level || !terrains || !at) return null;
  const tx = Math.floor(at.x / TILE_PX);
  const ty = Math.floor(at.y / TILE_PX);
  if (tx < 0 || ty < 0 || tx >= level.width || ty >= level.height) return null;
  return terrains[terrainAt(level, ty * level.width + tx)] ?? null;
}

/** Makes an item the player's current weapon. */
export function equipItem(game: GameHandle | null, item: Item): void {
  const world = game ? worldOfHandle(game) : undefined;
  if (world) world.itemId = item.id;
}
