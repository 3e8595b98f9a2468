// Whether a bot may climb into a vehicle or climb out of its ride; every refusal is a reason
// for the log, never an exception.

export const ENTRY_REACH_PX = 48;
const ENTRY_GAP_MS = 1200;
const EXIT_GAP_MS = 800;
const UNCONFIRMED_ENTRY_MS = 2500;
const BLOCKED_AFTER_UNCONFIRMED_MS = 8000;
const EXIT_CONFIRM_MS = 6000;
const EXIT_SENDS_MAX = 2;

export interface EntryVehicle {
  id: number;
  kind: "Car" | "Dependent" | "Spectator" | "Computer";
  ownerId: number;
  health: number;
  x: number;
  y: number;
}

export interface RideState {
  /** The vehicle ridden, 0 on foot. */
  ridingId: number;
  pendingEntry: { vehicleId: number; atMs: number } | null;
  blockedUntil: Map<number, number>;
  lastEntryOrExitMs: number;
  exitSends: number;
  firstExitSendMs: number;
}

export const createRideState = (): RideState => ({ ridingId: 0, pendingEntry: null, blockedUntil: new Map(), lastEntryOrExitMs: -Infinity, exitSends: 0, firstExitSendMs: 0 });

export type EntryVerdict = { ok: true } | { ok: false; reason: string };

const refuse = (reason: string): EntryVerdict => ({ ok: false, reason });

/** Moves an entry the server never confirmed within 2500 ms to an 8000 ms block of that vehicle. */
export function expireEntry(ride: RideState, nowMs: number): void {
  const pending = ride.pendingEntry;
  if (pending && nowMs - pending.atMs >= UNCONFIRMED_ENTRY_MS) {
    ride.blockedUntil.set(pending.vehicleId, pending.atMs + UNCONFIRMED_ENTRY_MS + BLOCKED_AFTER_UNCONFIRMED_MS);
    ride.pendingEntry = null;
  }
}

export function canEnterVehicle(ride: RideState, spawnedAndConfirmed: boolean, vehicle: EntryVehicle | undefined, vehicleId: number, x: number, y: number, nowMs: number): EntryVerdict {
  expireEntry(ride, nowMs);
  if (!spawnedAndConfirmed) return refuse("not spawned");
  if (ride.ridingId !== 0) return refuse("already in a vehicle");
  if ((ride.blockedUntil.get(vehicleId) ?? -Infinity) > nowMs) return refuse(`vehicle ${vehicleId} blocked (recent unconfirmed enter)`);
  if (nowMs - ride.lastEntryOrExitMs < ENTRY_GAP_MS) return refuse("throttled");
  if (!vehicle) return refuse(`vehicle ${vehicleId} not found`);
  if (vehicle.health <= 0) return refuse("vehicle is dead");
  if (vehicle.ownerId > 0) return refuse("vehicle already occupied");
  if (vehicle.kind !== "Car" && vehicle.kind !== "Dependent") return refuse(`not enterable (${vehicle.kind})`);
  const d = Math.hypot(vehicle.x - x, vehicle.y - y);
  if (d > ENTRY_REACH_PX) return refuse(`too far (${Math.round(d)} > ${ENTRY_REACH_PX})`);
  return { ok: true };
}

/** Records an entry request the bot sent. */
export function noteEntrySent(ride: RideState, vehicleId: number, nowMs: number): void {
  ride.pendingEntry = { vehicleId, atMs: nowMs };
  ride.lastEntryOrExitMs = nowMs;
}

export type ExitStep = { kind: "refused"; reason: string } | { kind: "restoreLocally" } | { kind: "send" };

/** What leaving the ride takes now: a refusal, a local restore (ride gone or timed out), or a packet. */
export function exitStep(ride: RideState, hasBaseVehicle: boolean, spawned: boolean, rideAliveAndOurs: boolean, nowMs: number): ExitStep {
  if (ride.ridingId === 0) return { kind: "refused", reason: "not in a vehicle" };
  if (!hasBaseVehicle) return { kind: "refused", reason: "no base vehicle" };
  if (!spawned) return { kind: "refused", reason: "not spawned" };
  if (!rideAliveAndOurs) return { kind: "restoreLocally" };
  if (ride.exitSends > 0 && nowMs - ride.firstExitSendMs >= EXIT_CONFIRM_MS) return { kind: "restoreLocally" };
  if (nowMs - ride.lastEntryOrExitMs < EXIT_GAP_MS) return { kind: "refused", reason: "throttled" };
  if (ride.exitSends >= EXIT_SENDS_MAX) return { kind: "refused", reason: "awaiting exit confirm" };
  return { kind: "send" };
}

export function noteExitSent(ride: RideState, nowMs: number): void {
  if (ride.exitSends === 0) ride.firstExitSendMs = nowMs;
  ride.exitSends++;
  ride.lastEntryOrExitMs = nowMs;
}

/** The ride starts (server bind to the vehicle) or ends (bind back to the base, or a local restore). */
export function setRiding(ride: RideState, vehicleId: number, nowMs: number): void {
  ride.ridingId = vehicleId;
  ride.pendingEntry = null;
  ride.exitSends = 0;
  ride.lastEntryOrExitMs = nowMs;
}
