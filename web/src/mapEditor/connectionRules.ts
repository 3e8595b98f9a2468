// The connections of an asset (stored in its defaults): the compass counts and the edits the
// connection picker makes — add, remove, change offsets and transform, reset.
import { assetName } from "./libraryRules";
import type { AssetDefaults, Connection, Direction } from "./model";

/** The compass, row by row; null is the centre. */
export const COMPASS: readonly (Direction | null)[] = ["nw", "n", "ne", "w", null, "e", "sw", "s", "se"];

export function connectionCount(defaults: AssetDefaults, direction: Direction): number {
  return defaults.connections?.[direction]?.length ?? 0;
}

function withList(defaults: AssetDefaults, direction: Direction, list: Connection[]): AssetDefaults {
  return { ...defaults, connections: { ...defaults.connections, [direction]: list } };
}

export function addConnection(defaults: AssetDefaults, direction: Direction, assetId: string): AssetDefaults {
  const list = defaults.connections?.[direction] ?? [];
  return withList(defaults, direction, [...list, { assetId, offsetX: 0, offsetY: 0 }]);
}

export function removeConnection(defaults: AssetDefaults, direction: Direction, index: number): AssetDefaults {
  const list = defaults.connections?.[direction] ?? [];
  return withList(defaults, direction, list.filter((_, i) => i !== index));
}

export type ConnectionFields = Partial<Omit<Connection, "assetId">>;

export function editConnection(defaults: AssetDefaults, direction: Direction, index: number, fields: ConnectionFields): AssetDefaults {
  const list = defaults.connections?.[direction] ?? [];
  return withList(
    defaults,
    direction,
    list.map((c, i) => (i === index ? { ...c, ...fields } : c)),
  );
}

/** "Reset All Settings": the connected asset without own offsets or transform. */
export function resetConnection(defaults: AssetDefaults, direction: Direction, index: number): AssetDefaults {
  const list = defaults.connections?.[direction] ?? [];
  return withList(
    defaults,
    direction,
    list.map((c, i) => (i === index ? { assetId: c.assetId, offsetX: 0, offsetY: 0 } : c)),
  );
}

export function hasCustomSettings(c: Connection): boolean {
  return (
    c.offsetX !== 0 ||
    c.offsetY !== 0 ||
    (c.rotation ?? 0) !== 0 ||
    (c.scale !== undefined && c.scale !== 1) ||
    (c.scaleX !== undefined && c.scaleX !== 1) ||
    (c.scaleY !== undefined && c.scaleY !== 1) ||
    !!c.flipX ||
    !!c.flipY
  );
}

export const SEARCH_LIMIT = 50;

/** Assets whose name or id holds the text (any case), at most 50, and whether more matched. */
export function searchAssets<T extends { id: string }>(assets: readonly T[], text: string): { shown: T[]; more: boolean } {
  const needle = text.trim().toLowerCase();
  const hits = needle ? assets.filter((a) => a.id.toLowerCase().includes(needle) || assetName(a.id).toLowerCase().includes(needle)) : [...assets];
  return { shown: hits.slice(0, SEARCH_LIMIT), more: hits.length > SEARCH_LIMIT };
}

/** Rotation choices of a connection: -180 to 180 degrees in steps of 15, stored in radians. */
export function snapConnectionDegrees(degrees: number): number {
  const clamped = Math.min(180, Math.max(-180, degrees));
  return Math.round(clamped / 15) * 15;
}

export const degreesToRadians = (degrees: number) => (degrees * Math.PI) / 180;
export const radiansToDegrees = (radians: number) => Math.round((radians * 180) / Math.PI);
