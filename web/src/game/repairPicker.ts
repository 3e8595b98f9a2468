// The connected repair picker: a repair item of repair type 1 that works at a distance mends one
// friendly vehicle (turret or parked vehicle) in front of the player. With several candidates and
// none chosen, the player is offered the list (at most every 400 ms) and nothing fires.

export const REPAIR_OFFER_GAP_MS = 400;

export interface RepairTarget {
  /** Stable across frames: "turret:<key>" or "vehicle:<id>". */
  key: string;
  kind: "turret" | "vehicle";
  /** The zone server's vehicle id (-1 when only this client knows it). */
  netVehicleId: number;
  vehicleId: number;
  x: number;
  y: number;
}

export interface RepairCandidate extends RepairTarget {
  distance: number;
}

export interface RepairSource extends RepairTarget {
  alive: boolean;
  friendly: boolean;
}

export interface RepairPicker {
  chosen: string | null;
  lastOfferMs: number;
  /** The list offered last; `selectRepairTarget` picks from it. */
  offered: RepairCandidate[];
  callback: ((candidates: readonly RepairCandidate[]) => void) | null;
}

export const createRepairPicker = (): RepairPicker => ({ chosen: null, lastOfferMs: -Infinity, offered: [], callback: null });

/** Whether the item picks a vehicle to mend: repair type 1 with a repair distance. */
export const picksVehicle = (item: Record<string, unknown>): boolean => item.repairType === 1 && typeof item.repairDistance === "number" && item.repairDistance !== 0;

/** A repair that works at a distance on someone else: not a self repair (distance 0, or negative unless `repairSelf` is false). */
export function repairsAtDistance(item: Record<string, unknown>): boolean {
  const d = typeof item.repairDistance === "number" && Number.isFinite(item.repairDistance) ? item.repairDistance : 0;
  return !(d === 0 || (d < 0 && item.repairSelf !== false));
}

/** Repairs of another type than 1 that work at a distance mend the selected remote player. */
export const picksPlayer = (item: Record<string, unknown>): boolean => item.repairType !== 1 && repairsAtDistance(item);

/** The selected remote player's net id when it may take the repair: alive and on the player's side; null refuses. */
export function selectedRepairTarget(selected: { netPlayerId: number; alive: boolean; team: string } | undefined): number | null {
  return selected && selected.alive && selected.team === "player" ? selected.netPlayerId : null;
}

/** Living friendly vehicles within `distance` of (x, y) and in front of the aim (a half plane), nearest first. */
export function repairCandidates(x: number, y: number, aim: number, distance: number, sources: readonly RepairSource[]): RepairCandidate[] {
  const reach = Math.abs(distance);
  const ax = Math.cos(aim);
  const ay = Math.sin(aim);
  const out: RepairCandidate[] = [];
  for (const s of sources) {
    if (!s.alive || !s.friendly) continue;
    const dx = s.x - x;
    const dy = s.y - y;
    const d = Math.hypot(dx, dy);
    if (d > reach || dx * ax + dy * ay < 0) continue;
    out.push({ key: s.key, kind: s.kind, netVehicleId: s.netVehicleId, vehicleId: s.vehicleId, x: s.x, y: s.y, distance: d });
  }
  return out.sort((a, b) => a.distance - b.distance);
}

export type RepairPick = { kind: "target"; target: RepairCandidate } | { kind: "offer" } | { kind: "none" };

/** The chosen candidate, else the only one; several without a choice offer the list (throttled). */
export function pickRepairTarget(p: RepairPicker, candidates: readonly RepairCandidate[], now: number): RepairPick {
  const chosen = p.chosen === null ? undefined : candidates.find((c) => c.key === p.chosen);
  if (chosen) return { kind: "target", target: chosen };
  if (candidates.length === 1) return { kind: "target", target: candidates[0] };
  if (candidates.length === 0) return { kind: "none" };
  if (now - p.lastOfferMs >= REPAIR_OFFER_GAP_MS) {
    p.lastOfferMs = now;
    p.offered = [...candidates];
    p.callback?.(p.offered);
  }
  return { kind: "offer" };
}

/** Picks entry `index` (0-based) of the list offered last; false when there is no such entry. */
export function selectRepairTarget(p: RepairPicker, index: number): boolean {
  const c = Number.isInteger(index) ? p.offered[index] : undefined;
  if (!c) return false;
  p.chosen = c.key;
  p.offered = [];
  return true;
}

/** The offered list goes away without a choice (the player is told with an empty list). */
export function closeRepairPicker(p: RepairPicker): void {
  if (p.offered.length === 0) return;
  p.offered = [];
  p.callback?.([]);
}
