// Handle operations of the local weapon use: firing a chosen item, the inventory's fire key, the
// ball gate, ammunition refills, the terrain energy cost of an item, spectating, the connected
// repair picker and the change of the player's vehicle.
import { terrainEnergyCost } from "../game/localWeapon";
import { repairCandidates, selectRepairTarget, type RepairCandidate } from "../game/repairPicker";
import { clearMoveOrder } from "./playerOrders";
import { combatOf, terrainUnder } from "./combatSection";
import { refreshParams, type GameWorld } from "./gameWorld";
import { vehicleMapFor } from "./localPlayer";
import { repairSources } from "./localFireSection";
import { attachedOf } from "./mapObjectState";

type Rec = Record<string, unknown>;
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const num = (v: unknown, d = 0) => (finite(v) ? v : d);

/** The energy an item's terrain cost asks of the player where it stands; null when the terrain forbids it. */
function energyCostHere(w: GameWorld, itemId: number): number | null {
  const item = combatOf(w).items.get(itemId);
  const costs = Array.isArray(item?.energyCostTerrain) ? (item!.energyCostTerrain as unknown[]) : [];
  // Without floor data the terrain counts as 0, as for the fire gates.
  const terrain = Math.max(0, terrainUnder(w, w.player.body.x, w.player.body.y)) % 16;
  const entry = num(costs[terrain]);
  return entry === 0 ? 0 : terrainEnergyCost(entry, w.stats);
}

export function weaponOperations(w: GameWorld) {
  const fire = () => combatOf(w).fire;
  const ops = {
    /** The zone says whether the local player carries the ball (items without `useWhileCarryingBall` then refuse). */
    setLocalCarryingBall(carrying: boolean) {
      fire().carryingBall = Boolean(carrying);
    },
    /** Selects the item when it is another one and holds (or lets go of) fire; a prefire that ends without a shot selects the previous item again. */
    setFiringWeapon(itemId: number, held = true) {
      if (!finite(itemId)) return;
      const lf = fire();
      if (itemId !== w.itemId && held) {
        lf.restoreItemId ??= w.itemId;
        w.itemId = itemId;
      }
      w.player.input.fire = Boolean(held);
    },
    /** The inventory's fire key: fires the selected item while held. */
    setInventoryFiring(held: boolean) {
      fire().inventoryFiring = Boolean(held);
    },
    /** Fills the selected weapon's clip and forgets the remembered clips of the others (they come back full). */
    refillAmmo() {
      const ws = w.weapon;
      ws.ammo = ws.capacity;
      ws.reloadEndMs = 0;
      if (ws.phase === "reloading") {
        ws.phase = "idle";
        ws.timer = 0;
      }
      w.weaponMemory.clear();
    },
    /** The player becomes a spectator: no fire, no move order, the prefire sound stops. */
    enterSpectatorMode() {
      w.config.spectator = true;
      const lf = fire();
      w.player.input.fire = false;
      lf.request = false;
      lf.inventoryFiring = false;
      if (w.weapon.phase !== "idle") w.callbacks.stopPrefireSound();
      w.weapon.phase = "idle";
      w.weapon.timer = 0;
      clearMoveOrder(w.moveOrder);
    },
    /** Whether the player can pay the item's terrain energy cost where it stands now. */
    checkEnergyCost(itemId: number): boolean {
      const cost = energyCostHere(w, itemId);
      return cost !== null && w.stats.energy >= cost;
    },
    /** Spends the item's terrain energy cost (not below 0); false, spending nothing, when it cannot be paid. */
    deductEnergy(itemId: number): boolean {
      const cost = energyCostHere(w, itemId);
      if (cost === null || w.stats.energy < cost) return false;
      w.stats.energy = Math.max(0, w.stats.energy - cost);
      return true;
    },
    /** Told the candidates when a vehicle repair has several and none is chosen. */
    setRepairPickerCallback(cb: ((candidates: readonly RepairCandidate[]) => void) | null) {
      fire().repair.callback = typeof cb === "function" ? cb : null;
    },
    /** Picks entry `index` (0-based) of the candidates offered last. */
    selectRepairTarget: (index: number): boolean => selectRepairTarget(fire().repair, index),
    /** How many friendly vehicles the selected repair item could mend from where the player aims now. */
    getRepairCandidateCount(): number {
      const item = combatOf(w).items.get(w.itemId);
      if (!item || !w.player.alive) return 0;
      const b = w.player.body;
      return repairCandidates(b.x, b.y, b.aimAngle, num(item.repairDistance), repairSources(w)).length;
    },
    /** Drives another vehicle (a record or the zone's vehicle id): full hit points and energy of the new one. */
    switchVehicle(vehicle: Rec | number): boolean {
      const rec = finite(vehicle) ? attachedOf(w)?.catalog.vehicle(vehicle) : vehicle && typeof vehicle === "object" ? vehicle : undefined;
      if (!rec) return false;
      w.vehicle = rec;
      if (w.level) w.player.map = vehicleMapFor(w.level, rec);
      refreshParams(w);
      const hp = num(rec.hitpoints);
      const energy = num(rec.energyMax);
      if (hp > 0) w.stats.maxHp = w.stats.hp = hp;
      if (energy >= 0 && finite(rec.energyMax)) w.stats.maxEnergy = w.stats.energy = energy;
      return true;
    },
  };
  return ops;
}
