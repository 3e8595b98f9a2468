// The 16 ms sender of the player's position (playing) or camera position (spectating) to the
// zone server, and the F9 guard. Pure over its inputs; the view supplies the clock and the
// controller calls.

import type { PlayerUpdate } from "../../net/netController";

export const SEND_INTERVAL_MS = 45;
export const SPECTATOR_BIND_GRACE_MS = 2000;
export const DEFAULT_VELOCITY_CAP = 2000;

/** Movement direction bits sent with the update. */
export const DIR_FORWARD = 1;
export const DIR_BACKWARD = 2;
export const DIR_STRAFE_LEFT = 4;
export const DIR_STRAFE_RIGHT = 8;
export const DIR_THRUST = 16;

export interface MovementKeys {
  forward: boolean;
  backward: boolean;
  strafeLeft: boolean;
  strafeRight: boolean;
  thrust: boolean;
}

export function directionCode(k: MovementKeys): number {
  let code = 0;
  if (k.forward) code |= DIR_FORWARD;
  if (k.backward) code |= DIR_BACKWARD;
  if (k.strafeLeft) code |= DIR_STRAFE_LEFT;
  else if (k.strafeRight) code |= DIR_STRAFE_RIGHT;
  if (k.thrust) code |= DIR_THRUST;
  return code;
}

/** A position on the wire: rounded, kept within 0-65535, then read as a signed 16-bit value. */
export function wirePosition(value: number, onClamp?: () => void): number {
  let v = Math.round(Number.isFinite(value) ? value : 0);
  if (v < 0) v = 0;
  if (v > 0xffff) {
    v = 0xffff;
    onClamp?.();
  }
  return v >= 0x8000 ? v - 0x10000 : v;
}

export function wireVelocity(stripVelocity: number, cap = DEFAULT_VELOCITY_CAP): number {
  const v = Math.round(stripVelocity / 10);
  return Math.max(-cap, Math.min(cap, v)) || 0;
}

export function wireYaw(direction: number): number {
  return ((Math.round(direction) % 240) + 240) % 240;
}

export interface SenderFrame {
  now: number;
  inZone: boolean;
  spectating: boolean;
  forced?: boolean;
  // spectating
  spectatorVehicleBound?: boolean;
  spectatingSince: number;
  camera?: { x: number; y: number };
  followedNetId: number;
  // playing
  vehicleConfirmed: boolean;
  x: number;
  y: number;
  direction: number;
  vx: number;
  vy: number;
  velocityCap?: number;
  energy: number;
  health: number;
  keys: MovementKeys;
  fireHeld: boolean;
  weapon?: { itemId: number; lastShotAt: number; shotX?: number; shotY?: number };
  activeEquip: number[];
  /** The player carries an item that grants extra energy capacity. */
  extraCapacity?: boolean;
}

/** Most equipment ids one player update carries. */
export const MAX_ACTIVE_EQUIP = 8;

/** The active utilities the server has acknowledged (listed in its last inventory of the player), in order, at most 8. */
export function acknowledgedEquipment(active: readonly number[], serverInventory: readonly number[]): number[] {
  const known = new Set(serverInventory);
  return [...new Set(active)].filter((id) => known.has(id)).slice(0, MAX_ACTIVE_EQUIP);
}

/** Whether any held item grants extra energy capacity. */
export function carriesExtraCapacity(held: readonly number[], items: readonly { id: number; extraCapacity?: unknown }[]): boolean {
  const ids = new Set(held);
  return items.some((i) => ids.has(i.id) && Number(i.extraCapacity) > 0);
}

export type SenderAction =
  | { kind: "spectator"; x: number; y: number; followed: number }
  | { kind: "player"; update: PlayerUpdate };

export class PositionSender {
  holdOffUntil = 0;
  private lastSendAt = -Infinity;
  private lastDirection = -1;
  private lastShotReported = -Infinity;
  private suppressedWarned = false;
  private clampLogged = false;
  private zeroEnergyLogged = false;

  constructor(private readonly log: (text: string) => void = (text) => console.warn(text)) {}

  /** What to send this tick, if anything. */
  tick(f: SenderFrame): SenderAction | undefined {
    if (!f.inZone || f.now < this.holdOffUntil) return undefined;
    if (f.spectating) {
      if (f.spectatorVehicleBound === false) return undefined;
      if (f.spectatorVehicleBound === undefined && f.now - f.spectatingSince < SPECTATOR_BIND_GRACE_MS) return undefined;
      let { x, y } = f.camera ?? { x: f.x, y: f.y };
      if (x === 0 && y === 0) x = y = 8192;
      return { kind: "spectator", x, y, followed: f.followedNetId };
    }
    if (!f.vehicleConfirmed) {
      if (!this.suppressedWarned) {
        this.suppressedWarned = true;
        this.log("[Net] CS_PlayerUpdate SUPPRESSED: the server has not confirmed our vehicle yet");
      }
      return undefined;
    }
    const direction = directionCode(f.keys);
    let itemId = 0;
    let px = f.x;
    let py = f.y;
    let shot = false;
    const w = f.weapon;
    if (f.fireHeld && w && w.lastShotAt > this.lastShotReported) {
      shot = true;
      this.lastShotReported = w.lastShotAt;
      itemId = w.itemId >= 1 && w.itemId <= 10000 ? w.itemId : 0;
      if (w.shotX || w.shotY) {
        px = w.shotX ?? 0;
        py = w.shotY ?? 0;
      }
    }
    const due = f.forced || shot || direction !== this.lastDirection || f.now - this.lastSendAt >= SEND_INTERVAL_MS;
    if (!due) return undefined;
    this.lastSendAt = f.now;
    this.lastDirection = direction;
    const onClamp = () => {
      if (this.clampLogged) return;
      this.clampLogged = true;
      this.log(`[Net] position beyond 16 bits clamped to 65535 (x ${Math.round(px)}, y ${Math.round(py)})`);
    };
    const energy = Math.floor(f.energy);
    if (energy <= 0 && f.extraCapacity && !this.zeroEnergyLogged) {
      this.zeroEnergyLogged = true;
      this.log("[Net] CS_PlayerUpdate: energy pool is 0 while carrying an extra-capacity item (sent as 0)");
    }
    const cap = f.velocityCap ?? DEFAULT_VELOCITY_CAP;
    return {
      kind: "player",
      update: {
        energy,
        health: Math.floor(f.health),
        velocityX: wireVelocity(f.vx, cap),
        velocityY: wireVelocity(f.vy, cap),
        velocityZ: 0,
        positionX: wirePosition(px, onClamp),
        positionY: wirePosition(py, onClamp),
        positionZ: 0,
        yaw: wireYaw(f.direction),
        direction,
        itemId,
        activeEquip: f.activeEquip,
      },
    };
  }
}

export const F9_REPEAT_GUARD_MS = 1000;

/** Lets one F9 through per second. */
export class RepeatGuard {
  private last = -Infinity;
  constructor(private readonly windowMs = F9_REPEAT_GUARD_MS) {}
  accept(now: number): boolean {
    if (now - this.last < this.windowMs) return false;
    this.last = now;
    return true;
  }
}

export type F9Outcome =
  | { kind: "spectator-only" }
  | { kind: "join"; playerId: number }
  | { kind: "no-identity" }
  | { kind: "cancel-countdown" }
  | { kind: "go-spectator-countdown"; delaySeconds: number }
  | { kind: "leave-spectator-offline" };

/** What F9 does in the current situation. */
export function f9Action(s: {
  spectating: boolean;
  playMode: "all" | "spectator" | "disabled";
  connected: boolean;
  ownPlayerId?: number;
  countdownRunning: boolean;
  spectateDelaySeconds: number;
}): F9Outcome {
  if (s.spectating && s.playMode === "spectator") return { kind: "spectator-only" };
  if (s.connected && s.spectating) return s.ownPlayerId !== undefined ? { kind: "join", playerId: s.ownPlayerId } : { kind: "no-identity" };
  if (s.countdownRunning) return { kind: "cancel-countdown" };
  if (!s.connected && s.spectating) return { kind: "leave-spectator-offline" };
  return { kind: "go-spectator-countdown", delaySeconds: s.spectateDelaySeconds };
}
