// A bot's own copy of the zone's doors and switches: doors open and close only when the server
// says a switch changed, and an open door clears its physics tiles on the bot's copy of the map.

export interface PhysicsGrid {
  width: number;
  height: number;
  /** Physics value per tile, row by row. */
  tiles: Uint8Array;
}

export interface DoorRecord {
  id: number;
  name: string;
  /** The tile of the door's position. */
  tileX: number;
  tileY: number;
  relativePhysicsTileX: number;
  relativePhysicsTileY: number;
  physicsWidth: number;
  physicsHeight: number;
  linkedDoorId: number;
  initialState: number;
  inverseState: number;
  autoCloseDelay: number;
}

export interface SwitchRecord {
  id: number;
  name: string;
  doorIds: number[];
  switchDelay: number;
}

export interface Door {
  record: DoorRecord;
  open: boolean;
  autoCloseAtMs: number;
  /** Tile index and its value on the zone's map. */
  savedTiles: [number, number][];
}

export interface Switch {
  record: SwitchRecord;
  active: boolean;
  cooldownUntilMs: number;
}

export interface DoorSet {
  grid: PhysicsGrid;
  doors: Map<number, Door>;
  switches: Map<number, Switch>;
}

export type DoorLog = (text: string) => void;

function doorTiles(record: DoorRecord, grid: PhysicsGrid): [number, number][] {
  const left = record.tileX + record.relativePhysicsTileX;
  const top = record.tileY + record.relativePhysicsTileY;
  const saved: [number, number][] = [];
  for (let y = top; y < top + Math.max(1, record.physicsHeight); y++) {
    for (let x = left; x < left + Math.max(1, record.physicsWidth); x++) {
      if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) continue;
      const index = y * grid.width + x;
      saved.push([index, grid.tiles[index]]);
    }
  }
  return saved;
}

/** Clears the door's tiles when it lets players through (open, or closed when inverted), else restores them. */
export function setDoorPhysics(door: Door, grid: PhysicsGrid, log: DoorLog): number {
  const passable = door.open !== (door.record.inverseState !== 0);
  let changed = 0;
  for (const [index, value] of door.savedTiles) {
    const next = passable ? 0 : value;
    if (grid.tiles[index] !== next) changed++;
    grid.tiles[index] = next;
  }
  log(`[LIO] setDoorPhysics: door ${door.record.id} "${door.record.name}" → ${door.open ? "OPEN" : "CLOSED"}, ${changed} tiles changed, ${door.savedTiles.length} total`);
  return changed;
}

/** Builds the bot's doors and switches on its own copy of the map and sets every door on it. */
export function createDoorSet(doors: readonly DoorRecord[], switches: readonly SwitchRecord[], map: PhysicsGrid, log: DoorLog): DoorSet {
  const grid = { width: map.width, height: map.height, tiles: map.tiles.slice() };
  const set: DoorSet = { grid, doors: new Map(), switches: new Map() };
  for (const record of doors) set.doors.set(record.id, { record, open: record.initialState !== 0, autoCloseAtMs: 0, savedTiles: doorTiles(record, map) });
  for (const record of switches) set.switches.set(record.id, { record, active: false, cooldownUntilMs: 0 });
  for (const door of set.doors.values()) setDoorPhysics(door, grid, log);
  return set;
}

/** Applies the server's switch states; returns the ids of the doors that changed. */
export function applySwitchStates(set: DoorSet, updates: readonly { switch_id: number; open: boolean }[], nowMs: number, log: DoorLog): number[] {
  const changed: number[] = [];
  const setDoor = (door: Door, open: boolean, visited: Set<number>) => {
    if (visited.has(door.record.id)) return;
    visited.add(door.record.id);
    if (door.open !== open) {
      door.open = open;
      door.autoCloseAtMs = open && door.record.autoCloseDelay > 0 ? nowMs + door.record.autoCloseDelay * 10 : 0;
      setDoorPhysics(door, set.grid, log);
      changed.push(door.record.id);
      for (const follower of set.doors.values()) if (follower.record.linkedDoorId === door.record.id) setDoor(follower, open, visited);
    }
  };
  for (const update of updates) {
    const sw = set.switches.get(update.switch_id);
    if (!sw) {
      log(`[LIO] applyNetSwitchState: switch ${update.switch_id} not found (have ${set.switches.size} switches: [${[...set.switches.keys()].join(", ")}])`);
      continue;
    }
    if (sw.active === update.open) continue;
    const doorIds = sw.record.doorIds.filter((id) => id > 0);
    log(`[LIO] applyNetSwitchState: switch ${sw.record.id} "${sw.record.name}" → ${update.open ? "OPEN" : "CLOSED"}, linked doors: [${doorIds.join(", ")}]`);
    sw.active = update.open;
    sw.cooldownUntilMs = nowMs + Math.max(sw.record.switchDelay * 10, 200);
    const visited = new Set<number>();
    for (const id of doorIds) {
      const door = set.doors.get(id);
      if (door) setDoor(door, update.open, visited);
    }
  }
  return changed;
}
