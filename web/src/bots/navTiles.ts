// The tiles a bot's path finder walks on: walls where the floor is void, open where the physics
// value is 0 or where the bot's vehicle flies above or below that value's height range.

export const NAV_WALL = 31;

export interface NavInputs {
  width: number;
  height: number;
  /** Physics value per tile (0..31), on the bot's own copy of the map. */
  physics: Uint8Array;
  /** Per tile: the floor has no file or is the default floor. */
  voidFloor: Uint8Array;
  /** Height range per physics value; 0 and 1024 when the level gives none. */
  physicsLow?: readonly number[];
  physicsHigh?: readonly number[];
  vehicleLow: number;
  vehicleHigh: number;
}

const passesEverywhere = (inputs: NavInputs) => inputs.vehicleLow === -1 && inputs.vehicleHigh === -1;

export function navValueAt(inputs: NavInputs, index: number): number {
  if (inputs.voidFloor[index]) return NAV_WALL;
  if (passesEverywhere(inputs)) return 0;
  const value = inputs.physics[index];
  if (value === 0) return 0;
  const low = inputs.physicsLow?.[value] ?? 0;
  const high = inputs.physicsHigh?.[value] ?? 1024;
  return inputs.vehicleHigh < low || inputs.vehicleLow > high ? 0 : value;
}

export function deriveNavTiles(inputs: NavInputs): Uint8Array {
  const nav = new Uint8Array(inputs.width * inputs.height);
  if (passesEverywhere(inputs)) return nav;
  for (let i = 0; i < nav.length; i++) nav[i] = navValueAt(inputs, i);
  return nav;
}

/** Derives the given tiles again (after a door changed); returns how many changed. */
export function patchNavTiles(nav: Uint8Array, inputs: NavInputs, indices: Iterable<number>): number {
  let changed = 0;
  for (const index of indices) {
    const next = navValueAt(inputs, index);
    if (nav[index] !== next) changed++;
    nav[index] = next;
  }
  return changed;
}
