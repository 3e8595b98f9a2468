// Pick-up caps: per zone, the most of an item the ground pick-up takes ("pickupCaps:" + the
// lower-cased zone name: item id → quantity; an absent or negative value sets no cap).
import { isRecord, readStored, writeStored } from "../stores/persisted";

export const pickupCapsKey = (zone: string) => "pickupCaps:" + zone.toLowerCase();

export function readPickupCaps(zone: string): Record<string, number> {
  const stored = readStored(pickupCapsKey(zone));
  if (!isRecord(stored)) return {};
  const out: Record<string, number> = {};
  for (const [id, v] of Object.entries(stored)) if (typeof v === "number" && Number.isFinite(v) && v >= 0) out[id] = Math.floor(v);
  return out;
}

/** The cap of an item in the zone; undefined when none is set. */
export const pickupCapOf = (zone: string, itemId: number): number | undefined => readPickupCaps(zone)[String(itemId)];

/** Sets or (with undefined or a negative value) removes an item's cap. */
export function setPickupCap(zone: string, itemId: number, cap: number | undefined): void {
  const caps = readPickupCaps(zone);
  if (cap === undefined || !(cap >= 0)) delete caps[String(itemId)];
  else caps[String(itemId)] = Math.floor(cap);
  writeStored(pickupCapsKey(zone), caps);
}
