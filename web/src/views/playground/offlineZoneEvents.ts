// The zone's event strings played offline (no zone server): on leaving spectator mode and on
// coming back after being destroyed, acting on the inventory and the game.
import type { GameHandle } from "../../play/gameHandle";
import { addHeldItem } from "../../play/inventoryLink";
import type { ZoneAssets } from "../../play/zoneAssets";
import { useInventoryStore } from "../../stores/useGameStores";
import type { ZoneSettings } from "../../stores/zoneSettings";
import { offlineVehicle, runExitSpectatorEvents, type ExitSpectatorDeps } from "./exitSpectator";

export interface OfflineZone {
  game: () => GameHandle | null;
  assets: () => ZoneAssets | null;
  settings: () => ZoneSettings | null;
  /** A line in the chat's arena channel. */
  arenaMessage: (text: string) => void;
}

/** What the zone's event strings act on offline. */
function zoneEventDeps(zone: OfflineZone): ExitSpectatorDeps {
  const inventory = useInventoryStore.getState();
  return {
    items: zone.assets()?.items?.items ?? [],
    addItem: (id, n) => addHeldItem(id, n),
    removeItem: (id, n) => inventory.removeFromInventory(id, n),
    wipeInventory: () => inventory.clearInventory(),
    warpToGroup: (group) => zone.game()?.warpToWarpGroup(group) === true,
    arenaMessage: zone.arenaMessage,
    reset: () => {
      zone.game()?.resetPlayerHealth();
      zone.game()?.resetPlayerEnergy();
    },
    setTimer: (fn, ms) => setTimeout(fn, ms),
  };
}

function drivenVehicle(zone: OfflineZone) {
  const assets = zone.assets();
  return offlineVehicle(zone.game()?.drivenVehicle(), assets?.vehicles?.vehicles ?? [], assets?.skills?.skills ?? []);
}

/** Heals and runs the zone's exit-spectator events (false when it has none). */
export function runLeaveSpectatorEvents(zone: OfflineZone): boolean {
  zone.game()?.resetPlayerHealth();
  return runExitSpectatorEvents(zone.settings()?.exitSpectatorMode, drivenVehicle(zone), zoneEventDeps(zone));
}

/** Back after being destroyed: the zone's killed-by-enemy events, then the vehicle's first event string. */
export function runRespawnEvents(zone: OfflineZone): void {
  const vehicle = drivenVehicle(zone);
  runExitSpectatorEvents(zone.settings()?.killedByEnemy, vehicle, zoneEventDeps(zone));
  runExitSpectatorEvents(vehicle?.eventString1 as string | undefined, null, zoneEventDeps(zone));
}
