// Run-time map objects: doors, switches, portals, warp fields, flags and their server sync.
// Ticked once per frame with the local player's (or spectator camera's) position.

export interface Area { x: number; y: number; hw: number; hh: number }
/** A sound of a map object: its archive and entry. */
export interface SoundRef { blobName: string; blobId: string }

export interface DoorState {
  id: number; area: Area; isOpen: boolean; inverseState: boolean; autoCloseTimer: number; autoCloseDelay: number;
  linkedDoorId: number; animFrame: number; animTimer: number; totalFrames: number;
  /** Physics tiles the door covers with their values from the map. */
  tiles: { x: number; y: number; value: number }[];
  openSound?: SoundRef | null; closeSound?: SoundRef | null;
}
export interface SwitchState {
  id: number; area: Area; isActive: boolean; cooldownTimer: number; switchDelay: number; doorIds: number[];
  frequency: number; wasInside: boolean;
  /** Auto-close delay (10 ms units) given to the doors this switch opens; 0 = never. */
  autoCloseDelay?: number;
  ammoOverridesLogic?: boolean; frequencyOverridesLogic?: boolean; ammoOverridesFrequency?: boolean; logicOverridesFrequency?: boolean;
  sound?: SoundRef | null;
  /** Class logic of the switch ("" = none). */
  skillLogic?: string;
}

/** Whether the player may toggle a switch, by its team and the class logic with their override flags. */
export function switchAccess(sw: SwitchState, team: number, logicPasses: boolean): boolean {
  if (sw.frequency === -1 || sw.frequency === team) return logicPasses || !!sw.ammoOverridesLogic || !!sw.frequencyOverridesLogic;
  if (sw.ammoOverridesFrequency && ((!logicPasses && sw.ammoOverridesLogic) || logicPasses)) return true;
  return logicPasses && !!sw.logicOverridesFrequency;
}
export interface PortalState {
  id: number; area: Area; cooldownTimer: number; reuseDelay: number; frequency: number; destinationWarpGroup: number; wasInside: boolean;
  sound?: SoundRef | null;
}
export interface WarpField {
  id: number; area: Area; group: number; warpMode: number; warpModeParameter: number; huntFrequency: number;
  /** Living actors needed (0 = no limit). */
  minPlayerCount?: number; maxPlayerCount?: number;
  /** Class logic of the field ("" = none). */
  skillLogic?: string;
}
export interface FlagState {
  id: number; x: number; y: number; homeX: number; homeY: number; isCarried: boolean; carriedByBotIdx: number; // -1 the local player, -2 a remote player, else a bot index
  dropTimer: number; pickupCooldown: number; ownerTeam: number; pickupDelay: number; dropDelay: number;
  flagOwnedWhenCarried: boolean; flagOwnedWhenDropped: boolean; carriable: boolean; netInactive: boolean; lastCarrierId: number;
}

export interface HideSpawn { x: number; y: number; alive: boolean; respawnTimer: number }
export interface HideState {
  id: number; hideId: number; area: Area; spawns: HideSpawn[]; succeedDelay: number; attemptDelay: number; probability: number;
  pollElapsed: number; hadSuccess: boolean; minPlayerDistance: number; maxPlayerDistance: number; maxTypeInArea: number; maxTypeInLevel: number;
  hideQuantity: number;
  /** Side of the vehicles the hide spawns (-1 = none). */
  assignFrequency?: number;
}
export interface SoundState {
  id: number; area: Area; cooldownTimer: number; playOdds: number; triggerDelay: number; soundVolume: number; wasInside: boolean; sound?: SoundRef | null;
}
export interface TextState { id: number; area: Area; text: string; wasInside: boolean }

export type MapEvent =
  | { type: "portal_warp"; portalId: number; x: number; y: number }
  | { type: "switch_toggle"; switchId: number; open: boolean }
  | { type: "door_open" | "door_close"; doorId: number }
  | { type: "flag_pickup" | "flag_drop"; flagId: number }
  | { type: "hide_pickup"; hideId: number; quantity: number }
  | { type: "sound_play"; soundId: number; volume: number };

export interface MapObjectSystem {
  doors: DoorState[]; switches: SwitchState[]; portals: PortalState[]; warpFields: WarpField[]; flags: FlagState[];
  hides: HideState[]; sounds: SoundState[]; texts: TextState[];
  /** The text whose area holds the player, or null. */
  activeText: TextState | null;
  warpCooldown: number;
  /** Physics plane the doors write into (row-major, width `physicsWidth`). */
  physics: Uint8Array | null; physicsWidth: number;
}

export const emptyMapObjects = (): MapObjectSystem => ({
  doors: [], switches: [], portals: [], warpFields: [], flags: [], hides: [], sounds: [], texts: [], activeText: null,
  warpCooldown: 0, physics: null, physicsWidth: 0,
});

export const inArea = (a: Area, x: number, y: number) => Math.abs(x - a.x) <= a.hw && Math.abs(y - a.y) <= a.hh;

export interface TickContext {
  x: number; y: number; team: number; passive: boolean;
  random: () => number;
  /** Living actors in the zone, for the warp fields' player counts (default 1). */
  livingActors?: number;
  /** Whether the player's class passes a switch's logic; absent = passes. */
  switchLogic?: (sw: SwitchState) => boolean;
  /** Whether the player's class passes a warp field's logic; absent = passes. */
  fieldLogic?: (f: WarpField) => boolean;
  /** How many of a hide's item the player may take now (pickup rules); absent = the hide's quantity. */
  hideRoom?: (hide: HideState) => number;
}

/** A random point of an area (within `fraction` of its half size). */
export const randomPointIn = (a: Area, random: () => number, fraction = 1) => ({
  x: a.x + (random() * 2 - 1) * a.hw * fraction,
  y: a.y + (random() * 2 - 1) * a.hh * fraction,
});

function applyDoorTiles(sys: MapObjectSystem, d: DoorState) {
  if (!sys.physics) return;
  const clear = d.isOpen !== d.inverseState;
  for (const t of d.tiles) {
    const i = t.y * sys.physicsWidth + t.x;
    if (t.x < 0 || t.x >= sys.physicsWidth || i < 0 || i >= sys.physics.length) continue;
    sys.physics[i] = clear ? 0 : t.value;
  }
}

/** Opens or closes a door, its linked doors (recursively, once each) and their tiles. */
export function setDoor(sys: MapObjectSystem, doorId: number, open: boolean, events: MapEvent[], seen = new Set<number>()) {
  if (seen.has(doorId)) return;
  seen.add(doorId);
  for (const d of sys.doors) {
    if (d.id !== doorId) continue;
    if (d.isOpen !== open) {
      d.isOpen = open;
      d.autoCloseTimer = open && d.autoCloseDelay > 0 ? d.autoCloseDelay * 10 : 0;
      applyDoorTiles(sys, d);
      events.push({ type: open ? "door_open" : "door_close", doorId });
    }
  }
  for (const d of sys.doors) if (d.linkedDoorId === doorId) setDoor(sys, d.id, open, events, seen);
}

function applySwitch(sys: MapObjectSystem, sw: SwitchState, open: boolean, events: MapEvent[]) {
  sw.isActive = open;
  const doors = sw.doorIds.filter((id) => id > 0);
  for (const d of sys.doors) if (doors.includes(d.id) && sw.autoCloseDelay !== undefined) d.autoCloseDelay = sw.autoCloseDelay;
  for (const id of doors) setDoor(sys, id, open, events);
  for (const other of sys.switches) if (other !== sw && other.doorIds.some((id) => id > 0 && doors.includes(id))) other.isActive = open;
}

/** A switch toggled by the player (Space or the object menu): doors follow, and a switch_toggle event is sent. */
export function toggleSwitch(sys: MapObjectSystem, switchId: number): MapEvent[] {
  const events: MapEvent[] = [];
  const sw = sys.switches.find((s) => s.id === switchId);
  if (!sw || sw.cooldownTimer > 0) return events;
  sw.cooldownTimer = Math.max(sw.switchDelay * 10, 200);
  applySwitch(sys, sw, !sw.isActive, events);
  events.push({ type: "switch_toggle", switchId: sw.id, open: sw.isActive });
  return events;
}

/** Server switch state: changes the switch and its doors as a toggle would, without a switch_toggle event. */
export function setNetSwitchState(sys: MapObjectSystem | null, switchId: number, open: boolean, log: (m: string) => void = () => {}): MapEvent[] {
  const events: MapEvent[] = [];
  if (!sys) return events;
  const sw = sys.switches.find((s) => s.id === switchId);
  if (!sw) {
    log(`[LIO] setNetSwitchState: unknown switch ${switchId}`);
    return events;
  }
  applySwitch(sys, sw, open, events);
  return events;
}

/** Usable warp fields of a group: not mode 1 and passing the team rule; else mode 1; else hunt fields. */
export function usableWarpFields(sys: MapObjectSystem, group: number, team: number, livingActors = 1, logic: (f: WarpField) => boolean = () => true): WarpField[] {
  const inGroup = sys.warpFields.filter((f) => f.group === group);
  const counts = (f: WarpField) =>
    !(f.minPlayerCount && livingActors < f.minPlayerCount) && !(f.maxPlayerCount && livingActors > f.maxPlayerCount) && logic(f);
  const normal = inGroup.filter((f) => f.warpMode !== 1 && (f.warpMode !== 2 || f.warpModeParameter === team) && counts(f));
  if (normal.length) return normal;
  const mode1 = inGroup.filter((f) => f.warpMode === 1);
  if (mode1.length) return mode1;
  return inGroup.filter((f) => f.huntFrequency === -3);
}

/** Recomputes every inside flag for a new position so arriving inside an area does not trigger it. */
export function resetInsideFlags(sys: MapObjectSystem, x: number, y: number) {
  for (const s of sys.switches) s.wasInside = inArea(s.area, x, y);
  for (const p of sys.portals) p.wasInside = inArea(p.area, x, y);
}

/** A door's frame count once its graphic is known (at least 1); the current frame stays within it. */
export function setDoorFrames(sys: MapObjectSystem, doorId: number, frames: number) {
  for (const d of sys.doors) {
    if (d.id !== doorId) continue;
    d.totalFrames = Math.max(1, Math.floor(Number.isFinite(frames) ? frames : 1));
    d.animFrame = d.isOpen ? d.totalFrames - 1 : Math.min(d.animFrame, d.totalFrames - 1);
  }
}

export function tickMapObjects(sys: MapObjectSystem, dtMs: number, ctx: TickContext): MapEvent[] {
  const events: MapEvent[] = [];
  if (!(dtMs >= 0) || !Number.isFinite(dtMs)) return events;
  const { x, y } = ctx;
  sys.warpCooldown = Math.max(0, sys.warpCooldown - dtMs);
  for (const sw of sys.switches) {
    sw.cooldownTimer = Math.max(0, sw.cooldownTimer - dtMs);
    const inside = inArea(sw.area, x, y);
    if (inside && !sw.wasInside && !ctx.passive && sw.cooldownTimer <= 0 && switchAccess(sw, ctx.team, ctx.switchLogic ? ctx.switchLogic(sw) : true)) {
      sw.cooldownTimer = Math.max(sw.switchDelay * 10, 200);
      applySwitch(sys, sw, !sw.isActive, events);
      events.push({ type: "switch_toggle", switchId: sw.id, open: sw.isActive });
    }
    sw.wasInside = inside;
  }
  for (const d of sys.doors) {
    if (d.isOpen && d.autoCloseTimer > 0) {
      d.autoCloseTimer -= dtMs;
      if (d.autoCloseTimer <= 0) {
        d.autoCloseTimer = 0;
        setDoor(sys, d.id, false, events);
        for (const sw of sys.switches) if (sw.doorIds.includes(d.id)) sw.isActive = false;
      }
    }
    d.animTimer += dtMs;
    while (d.animTimer >= 30) {
      d.animTimer -= 30;
      const last = Math.max(0, d.totalFrames - 1);
      d.animFrame = d.isOpen ? Math.min(last, d.animFrame + 1) : Math.max(0, d.animFrame - 1);
    }
  }
  let warped = false;
  for (const p of sys.portals) {
    p.cooldownTimer = Math.max(0, p.cooldownTimer - dtMs);
    const inside = inArea(p.area, x, y);
    const entering = inside && !p.wasInside;
    p.wasInside = inside;
    if (warped || !entering || p.cooldownTimer > 0 || sys.warpCooldown > 0) continue;
    if (p.frequency !== -1 && p.frequency !== ctx.team) continue;
    if (p.destinationWarpGroup <= 0) continue;
    const fields = usableWarpFields(sys, p.destinationWarpGroup, ctx.team, ctx.livingActors ?? 1, ctx.fieldLogic);
    if (!fields.length) continue;
    const f = fields[Math.min(fields.length - 1, Math.floor(ctx.random() * fields.length))];
    p.cooldownTimer = Math.max(p.reuseDelay * 10, 500);
    sys.warpCooldown = 500;
    const dx = (ctx.random() * 2 - 1) * f.area.hw * 0.7;
    const dy = (ctx.random() * 2 - 1) * f.area.hh * 0.7;
    events.push({ type: "portal_warp", portalId: p.id, x: f.area.x + dx, y: f.area.y + dy });
    warped = true;
  }
  for (const fl of sys.flags) {
    fl.pickupCooldown = Math.max(0, fl.pickupCooldown - dtMs);
    if (fl.isCarried && fl.carriedByBotIdx === -1) {
      fl.x = x;
      fl.y = y;
      fl.dropTimer -= dtMs;
      if (fl.dropTimer <= 0) {
        fl.isCarried = false;
        fl.dropTimer = 0;
        fl.pickupCooldown = (fl.pickupDelay || 30) * 10;
        if (!fl.flagOwnedWhenDropped) fl.ownerTeam = -1;
        events.push({ type: "flag_drop", flagId: fl.id });
      }
    } else if (!fl.isCarried && fl.carriable && !ctx.passive && !fl.netInactive && fl.pickupCooldown <= 0 && fl.ownerTeam !== ctx.team &&
      Math.hypot(fl.x - x, fl.y - y) <= 32) {
      fl.isCarried = true;
      fl.carriedByBotIdx = -1;
      fl.dropTimer = (fl.dropDelay || 300) * 10;
      if (fl.flagOwnedWhenCarried) fl.ownerTeam = ctx.team;
      events.push({ type: "flag_pickup", flagId: fl.id });
    }
  }
  tickHides(sys, dtMs, ctx, events);
  for (const snd of sys.sounds) {
    snd.cooldownTimer = Math.max(0, snd.cooldownTimer - dtMs);
    const inside = inArea(snd.area, x, y);
    if (inside && !snd.wasInside && snd.cooldownTimer <= 0) {
      if (snd.playOdds <= 0 || ctx.random() * 1000 < snd.playOdds) events.push({ type: "sound_play", soundId: snd.id, volume: snd.soundVolume ? snd.soundVolume / 100 : 1 });
      snd.cooldownTimer = Math.max(snd.triggerDelay, 500);
    }
    snd.wasInside = inside;
  }
  sys.activeText = null;
  for (const t of sys.texts) {
    t.wasInside = inArea(t.area, x, y);
    if (t.wasInside && !sys.activeText) sys.activeText = t;
  }
  return events;
}

function tickHides(sys: MapObjectSystem, dtMs: number, ctx: TickContext, events: MapEvent[]) {
  for (const h of sys.hides) {
    for (const sp of h.spawns) {
      if (sp.alive) {
        if (h.hideId > 0 && !ctx.passive && Math.hypot(sp.x - ctx.x, sp.y - ctx.y) <= 24) {
          const room = ctx.hideRoom ? ctx.hideRoom(h) : h.hideQuantity;
          if (room > 0) {
            sp.alive = false;
            sp.respawnTimer = Math.max(h.succeedDelay * 100, 3000);
            events.push({ type: "hide_pickup", hideId: h.hideId, quantity: Math.min(h.hideQuantity || 1, room) });
          }
        }
      } else if (sp.respawnTimer > 0) {
        sp.respawnTimer -= dtMs;
        if (sp.respawnTimer <= 0) {
          Object.assign(sp, randomPointIn(h.area, ctx.random));
          sp.alive = true;
          sp.respawnTimer = 0;
        }
      }
    }
    if (h.probability <= 0) continue;
    h.pollElapsed += dtMs;
    const every = (h.hadSuccess ? h.succeedDelay : h.attemptDelay) * 100;
    if (h.pollElapsed < every) continue;
    h.pollElapsed = 0;
    h.hadSuccess = false;
    const d = Math.hypot(h.area.x - ctx.x, h.area.y - ctx.y);
    if (d < h.minPlayerDistance || (h.maxPlayerDistance !== 99999 && d > h.maxPlayerDistance)) continue;
    const living = h.spawns.filter((s) => s.alive).length;
    if (h.maxTypeInArea >= 0 && living >= h.maxTypeInArea) continue;
    if (h.maxTypeInLevel >= 0) {
      let inLevel = 0;
      for (const o of sys.hides) if (o.hideId === h.hideId) inLevel += o.spawns.filter((s) => s.alive).length;
      if (inLevel >= h.maxTypeInLevel) continue;
    }
    if (ctx.random() * 100 >= h.probability) continue;
    if (h.spawns.length >= 1000) continue;
    h.spawns.push({ ...randomPointIn(h.area, ctx.random), alive: true, respawnTimer: 0 });
    h.hadSuccess = true;
  }
}

export interface ServerFlag { id: number; team: number; carrierId: number; x: number; y: number }

/**
 * The server's flag table: owners from the server, carriers (the local player gets its drop timer
 * once per new carry), free flags at the server's position, or at home and inactive when absent.
 */
export function applyServerFlags(sys: MapObjectSystem, table: ReadonlyMap<number, ServerFlag>, localNetId: number) {
  for (const fl of sys.flags) {
    const sf = table.get(fl.id);
    if (!sf) {
      fl.isCarried = false;
      fl.x = fl.homeX;
      fl.y = fl.homeY;
      fl.netInactive = true;
      fl.lastCarrierId = -1;
      continue;
    }
    fl.netInactive = false;
    fl.ownerTeam = sf.team;
    if (sf.carrierId >= 0) {
      const local = sf.carrierId === localNetId;
      if (local && (fl.lastCarrierId !== sf.carrierId || !fl.isCarried)) fl.dropTimer = fl.dropDelay * 10;
      fl.isCarried = true;
      fl.carriedByBotIdx = local ? -1 : -2;
      fl.lastCarrierId = sf.carrierId;
    } else {
      fl.isCarried = false;
      fl.lastCarrierId = -1;
      if (Number.isFinite(sf.x) && Number.isFinite(sf.y)) {
        fl.x = sf.x;
        fl.y = sf.y;
      }
    }
  }
}

/** Server ground items. A bulk list (more than one entry) replaces the table; a single entry is added. */
export interface NetGroundItem { dropId: number; itemId: number; x: number; y: number; quantity: number; createdAt: number }

export class NetGroundItems {
  readonly items = new Map<number, NetGroundItem>();
  /** Returns the drop ids that left the table (their sprites must go). */
  set(list: readonly NetGroundItem[]): number[] {
    const gone: number[] = [];
    if (list.length > 1) {
      const keep = new Set(list.map((i) => i.dropId));
      for (const id of this.items.keys()) if (!keep.has(id)) gone.push(id);
      this.items.clear();
    }
    for (const it of list) if (Number.isFinite(it.x) && Number.isFinite(it.y)) this.items.set(it.dropId, { ...it });
    for (const id of gone) this.items.delete(id);
    return gone;
  }
  /** Quantity 0 removes the drop (true when it was there); a smaller one updates it. */
  update(dropId: number, quantity: number): boolean {
    const it = this.items.get(dropId);
    if (!it) return false;
    if (!(quantity > 0)) {
      this.items.delete(dropId);
      return true;
    }
    it.quantity = quantity;
    return false;
  }
}
