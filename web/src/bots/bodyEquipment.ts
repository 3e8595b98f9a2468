// The body's handling of what it carries and rides: shedding weight by sale or drop at each
// decision, and entering and leaving vehicles on the brain's request. Refusals are log lines.
import type { Item } from "../formats/itm";
import type { WorldModel } from "./worldModel";
import { canEnterVehicle, createRideState, exitStep, noteEntrySent, noteExitSent, setRiding, type RideState } from "./vehicleEntry";
import { createShedder, hasWeightLimits, shedStep, verifySheds, type Shedder } from "./weightShedding";

export interface EquipmentClient {
  sendShop(itemId: number, quantity: number): void;
  sendPlayerDrop(itemId: number, quantity: number, x: number, y: number): void;
  sendPlayerJoin(playerId: number): void;
}

export interface Equipment {
  shedder: Shedder;
  ride: RideState;
  lastBuyList: Set<number>;
}

export const createEquipment = (): Equipment => ({ shedder: createShedder(), ride: createRideState(), lastBuyList: new Set() });

export interface CarryEnv {
  nowMs: number;
  inventory: ReadonlyMap<number, number>;
  items: ReadonlyMap<number, Item>;
  arsenal: readonly number[];
  currentWeaponId: number;
  activeUtilities: readonly number[];
  vehicleName: string;
  normalWeight: number;
  stopWeight: number;
  x: number;
  y: number;
}

/** One decision's weight upkeep; returns the weapon that leaves the arsenal, if any. */
export function shedWeight(eq: Equipment, env: CarryEnv, client: EquipmentClient, flush: () => void, log: (text: string) => void): number | null {
  verifySheds(eq.shedder, env.inventory, env.nowMs, log);
  if (!hasWeightLimits(env.normalWeight, env.stopWeight)) return null;
  const action = shedStep(eq.shedder, { ...env, lastBuyList: eq.lastBuyList }, env.nowMs, log);
  if (!action) return null;
  if (action.kind === "sell") client.sendShop(action.itemId, -action.quantity);
  else {
    flush();
    client.sendPlayerDrop(action.itemId, action.quantity, Math.max(0, Math.trunc(env.x)), Math.max(0, Math.trunc(env.y)));
  }
  return action.leavesArsenal ? action.itemId : null;
}

export function enterVehicle(eq: Equipment, world: WorldModel, vehicleId: number, ready: boolean, x: number, y: number, nowMs: number, client: EquipmentClient, flush: () => void, log: (text: string) => void): void {
  const verdict = canEnterVehicle(eq.ride, ready, world.vehicles.get(vehicleId), vehicleId, x, y, nowMs);
  if (!verdict.ok) {
    log(`enter vehicle ${vehicleId} refused: ${verdict.reason}`);
    return;
  }
  flush();
  client.sendPlayerJoin(vehicleId);
  noteEntrySent(eq.ride, vehicleId, nowMs);
}

/** Leaves the ride; returns true when the base vehicle is restored locally without a packet. */
export function exitVehicle(eq: Equipment, world: WorldModel, selfId: number, baseVehicleId: number, spawned: boolean, nowMs: number, client: EquipmentClient, log: (text: string) => void): boolean {
  const ride = world.vehicles.get(eq.ride.ridingId);
  const rideOk = !!ride && ride.health > 0 && (ride.ownerId === 0 || ride.ownerId === selfId);
  const step = exitStep(eq.ride, baseVehicleId > 0, spawned, rideOk, nowMs);
  if (step.kind === "refused") {
    log(`exit vehicle refused: ${step.reason}`);
    return false;
  }
  if (step.kind === "restoreLocally") {
    setRiding(eq.ride, 0, nowMs);
    return true;
  }
  client.sendPlayerJoin(baseVehicleId);
  noteExitSent(eq.ride, nowMs);
  return false;
}

/** A server bind of the bot: starts a pending ride or ends one with a bind back to the base. */
export function rideBind(eq: Equipment, vehicleId: number, baseVehicleId: number, nowMs: number): "started" | "ended" | null {
  const pending = eq.ride.pendingEntry;
  if (eq.ride.ridingId === 0 && pending && nowMs - pending.atMs <= 2500 && vehicleId !== baseVehicleId) {
    setRiding(eq.ride, vehicleId, nowMs);
    return "started";
  }
  if (eq.ride.ridingId !== 0 && vehicleId === baseVehicleId) {
    setRiding(eq.ride, 0, nowMs);
    return "ended";
  }
  return null;
}
