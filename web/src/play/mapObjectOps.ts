// The map-object section of the game world ("lio") and the handle operations that feed it from the server.
import { LioType, type LioEntry } from "../formats/lio";
import { buildMapObjects } from "../game/world/lioObjects";
import { interactionCandidate } from "../game/world/interaction";
import { mapSoundPlays } from "../game/world/mapSounds";
import { lioSprites, skippedWarning } from "../game/world/lioSprites";
import { applyServerFlags, randomPointIn, resetInsideFlags, setDoor, setDoorFrames, toggleSwitch, setNetSwitchState, tickMapObjects, type MapEvent, type MapObjectSystem, type NetGroundItem, type ServerFlag } from "../game/world/mapObjects";
import { replayOf } from "./replayOps";
import type { GameWorld } from "./gameWorld";
import { buildVehicleCollision } from "../game/terrain";
import type { ObjectTarget } from "../game/world/objectMenu";
import { teleport } from "./teleport";
import { attach, attachedOf, catalogOf, listenerView, logicPasses, logTo, send, type Attached, type MapObjectNet } from "./mapObjectState";
import { indexOfNetPlayer } from "./dummies";
import { enterVehicle, stepHideVehicles, turretSection } from "./vehicleOps";
import { warpBlockReason } from "./warpOps";
import { stepLocalDrops } from "./groundOps";
import { changed } from "./canvasUi";

export { mapObjectsOf, type MapObjectNet } from "./mapObjectState";

/** A move longer than this between two frames is a teleport: areas are re-judged without triggering. */
const TELEPORT_PX = 64;
const attached = { get: attachedOf };

/** Builds the map objects of the current level and installs the "lio" and "turretAI" sections. */
export function installMapObjects(w: GameWorld, entries: readonly LioEntry[], net: MapObjectNet = {}, originX = 0, originY = 0): MapObjectSystem {
  const a = attach(w);
  a.sys = buildMapObjects(entries, { physics: w.level?.physics ?? null, physicsWidth: w.level?.width ?? 0, originX, originY }, w.projectiles.random);
  a.net = net;
  a.catalog = catalogOf(net.vehicles, net.items);
  a.hv = { turrets: [], parked: [] };
  a.driving = null;
  a.hidesOff = false;
  a.names = new Map();
  const kinds: Record<number, string> = { [LioType.Door]: "door", [LioType.Switch]: "switch", [LioType.Flag]: "flag", [LioType.Hide]: "hide" };
  for (const e of entries) if (kinds[e.general.type] && e.general.name) a.names.set(`${kinds[e.general.type]}:${e.general.id}`, e.general.name);
  w.callbacks.perform = () => performPending(w);
  if (net.playUiSound) w.callbacks.playPickupSound = () => a.net.playUiSound?.("pickup");
  const warning = skippedWarning(lioSprites(a.sys, { hasGraphic: (kind, id, g) => hasGraphic(a, entries, kind, id, g) }).skipped);
  if (warning) logTo(a, warning);
  w.hooks.lio = lioSection;
  w.hooks.turretAI = turretSection;
  refreshCollision(w);
  w.groundItems = a.drops.list;
  return a.sys;
}

const GRAPHIC_FIELD: Record<string, [number, string[]]> = {
  door: [LioType.Door, ["graphic"]], switch: [LioType.Switch, ["switchGraphic"]], flag: [LioType.Flag, ["graphic"]], portal: [LioType.Portal, ["portalGraphic", "radarGraphic"]],
};
const named = (v: unknown) => typeof v === "string" && v.trim() !== "" && v !== "None";

/** Whether a map object has something to draw: its LIO graphic, or for a hide the item or vehicle it spawns. */
function hasGraphic(a: Attached, entries: readonly LioEntry[], kind: string, id: number, g: number): boolean {
  if (kind === "hide") {
    const h = a.sys.hides.find((x) => x.id === id);
    return !!h && (h.hideId > 0 ? a.catalog.item(h.hideId) : a.catalog.vehicle(-h.hideId)) !== undefined;
  }
  const f = GRAPHIC_FIELD[kind];
  const e = f && entries.find((x) => x.general.type === f[0] && x.general.id === id);
  const gr = e?.typeData[f[1][g] ?? ""] as { blobName?: unknown; blobId?: unknown } | undefined;
  return !!gr && named(gr.blobName) && named(gr.blobId);
}

/**
 * A portal's destination that the vehicle can stand on: the point itself, else up to 10 random points
 * of the warp field holding it, else the point moved 48 px in one of the four directions.
 */
function freeDestination(w: GameWorld, a: Attached, x: number, y: number): { x: number; y: number } {
  const m = w.player.map;
  const lv = w.level;
  const free = (px: number, py: number) => {
    if (!m || !lv) return true;
    const tx = Math.floor(px / 16), ty = Math.floor(py / 16);
    return tx >= 0 && ty >= 0 && tx < lv.width && ty < lv.height && m.collision[ty * lv.width + tx] === 0;
  };
  if (free(x, y)) return { x, y };
  const field = a.sys.warpFields.find((f) => Math.abs(x - f.area.x) <= f.area.hw && Math.abs(y - f.area.y) <= f.area.hh);
  for (let i = 0; field && i < 10; i++) {
    const p = randomPointIn(field.area, w.projectiles.random);
    if (free(p.x, p.y)) return p;
  }
  for (const [dx, dy] of [[48, 0], [-48, 0], [0, 48], [0, -48]]) if (free(x + dx, y + dy)) return { x: x + dx, y: y + dy };
  return { x, y };
}

/** The player's collision plane is built from the level's physics: doors that changed it must show in it. */
function refreshCollision(w: GameWorld) {
  const m = w.player.map;
  if (m && w.level && m.level === w.level) buildVehicleCollision(w.level, m.lowZ, m.highZ, m.collision);
}

function handleEvents(w: GameWorld, a: Attached, events: MapEvent[]) {
  if (!events.length) return;
  if (a.net.playSound)
    for (const p of mapSoundPlays(events, a.sys, { x: w.camera.x, y: w.camera.y, viewW: listenerView.width, zoom: w.camera.zoom })) a.net.playSound(p.sound, p.volume, p.pan);
  if (events.some((e) => e.type === "door_open" || e.type === "door_close")) {
    refreshCollision(w);
    a.net.onDoorsChanged?.();
  }
  for (const e of events) {
    if (e.type === "portal_warp") {
      if (w.config.spectator) {
        a.portalOffer = { x: e.x, y: e.y, until: w.nowMs + 5000 };
        continue;
      }
      if (w.config.netConnected) send(a, "sendPlayerPortal", a.net.sendPlayerPortal && (() => a.net.sendPlayerPortal!(e.portalId)));
      replayOf(w).recorder.recordEvent({ type: "portal", x: Math.round(e.x), y: Math.round(e.y), killerName: w.readAlias(w.nowMs) || "Player", action: "warp" });
      const dest = freeDestination(w, a, e.x, e.y);
      teleport(w, dest.x, dest.y);
      a.net.onWarpFlash?.(dest.x, dest.y);
      const portal = a.sys.portals.find((p) => p.id === e.portalId);
      if (portal?.sound) a.net.playSound?.(portal.sound, 1, 0);
      else a.net.playUiSound?.("warpIn");
    } else if (e.type === "switch_toggle") {
      if (w.config.netConnected) send(a, "sendPlayerSwitch", a.net.sendPlayerSwitch && (() => a.net.sendPlayerSwitch!(e.open, e.switchId)));
      else logTo(a, "[Net] Switch toggle NOT sent");
    } else if (e.type === "hide_pickup") {
      w.callbacks.addToInventory(e.hideId, e.quantity);
      w.callbacks.playPickupSound();
    } else if (e.type === "flag_pickup" || e.type === "flag_drop") {
      a.net.onFlagInteract?.(e.type === "flag_pickup", e.flagId);
    }
  }
}

function lioSection(w: GameWorld, dt: number) {
  const a = attached.get(w);
  if (!a) return;
  const b = w.player.body;
  const passive = w.config.spectator || w.config.netConnected;
  const at = w.config.spectator ? w.camera : b;
  if (!(Math.hypot(at.x - a.lastX, at.y - a.lastY) <= TELEPORT_PX)) resetInsideFlags(a.sys, at.x, at.y);
  const events = tickMapObjects(a.sys, dt * (w.config.speed > 0 ? w.config.speed : 0), {
    x: at.x, y: at.y, team: a.team, passive, random: w.projectiles.random,
    livingActors: (w.player.alive ? 1 : 0) + w.dummies.list.filter((d) => d.alive).length,
    switchLogic: (sw) => logicPasses(a, sw.skillLogic),
    fieldLogic: (f) => logicPasses(a, f.skillLogic),
    hideRoom: (h) => w.callbacks.pickupAllowed({ id: -1, itemId: h.hideId, x: at.x, y: at.y, quantity: h.hideQuantity, source: "local", droppedByPlayerAt: -Infinity }),
  });
  const offerBefore = a.portalOffer;
  handleEvents(w, a, events);
  stepHideVehicles(w, a, dt);
  stepLocalDrops(w, a);
  if (a.portalOffer && w.nowMs > a.portalOffer.until) a.portalOffer = null;
  const textId = a.sys.activeText?.id ?? null;
  if (textId !== a.shownTextId || a.portalOffer !== offerBefore) {
    // a new text is shown again even after the last one was dismissed
    if (textId !== a.shownTextId && a.textDismissed !== textId) a.textDismissed = null;
    a.shownTextId = textId;
    changed(w);
  }
  a.lastX = w.config.spectator ? w.camera.x : b.x;
  a.lastY = w.config.spectator ? w.camera.y : b.y;
}

/** The door graphic's frame count, once its sprite is loaded. */
export function setDoorFrameCount(w: GameWorld, doorId: number, frames: number) {
  const a = attached.get(w);
  if (a) setDoorFrames(a.sys, doorId, frames);
}

function pickFlag(w: GameWorld, a: Attached, flagId: number): boolean {
  const f = a.sys.flags.find((x) => x.id === flagId);
  if (!f || f.isCarried || f.pickupCooldown > 0 || f.ownerTeam === a.team) return false;
  f.isCarried = true;
  if (f.flagOwnedWhenCarried) f.ownerTeam = a.team;
  f.carriedByBotIdx = -1;
  f.dropTimer = (f.dropDelay || 300) * 10;
  handleEvents(w, a, [{ type: "flag_pickup", flagId: f.id }]);
  return true;
}

function pickHide(w: GameWorld, a: Attached, id: number, spawn: number): boolean {
  const h = a.sys.hides.find((x) => x.id === id);
  const sp = h?.spawns[spawn];
  if (!h || !sp || !sp.alive || h.hideId <= 0) return false;
  sp.alive = false;
  sp.respawnTimer = Math.max(h.succeedDelay * 100, 3000);
  handleEvents(w, a, [{ type: "hide_pickup", hideId: h.hideId, quantity: h.hideQuantity || 1 }]);
  return true;
}

/** Takes an amount of a ground item by hand (the own auto-pickup limit does not apply): server drops are asked for. */
export function takeDrop(w: GameWorld, dropId: number, amount: number): boolean {
  const server = w.serverItems.find((x) => x.id === dropId);
  if (server) {
    w.pickup.pending.add(server.id);
    w.callbacks.sendPickup(server.id, Math.min(amount, server.quantity));
    return true;
  }
  const i = w.groundItems.findIndex((g) => g.id === dropId);
  if (i < 0) return false;
  const g = w.groundItems[i];
  const n = Math.min(Math.max(0, Math.floor(amount)), g.quantity);
  if (n <= 0) return false;
  w.callbacks.addToInventory(g.itemId, n);
  w.callbacks.playPickupSound();
  g.quantity -= n;
  if (g.quantity <= 0) w.groundItems.splice(i, 1);
  return true;
}

/** Sets a switch (or a door's switches, or the door itself) to open or closed, as the player. */
function setSwitchOrDoor(w: GameWorld, a: Attached, kind: "switch" | "door", id: number, open: boolean): boolean {
  const switches = kind === "switch" ? a.sys.switches.filter((s) => s.id === id) : a.sys.switches.filter((s) => s.doorIds.includes(id));
  const sw = switches.find((s) => s.isActive !== open && s.cooldownTimer <= 0);
  if (sw) {
    handleEvents(w, a, toggleSwitch(a.sys, sw.id));
    return true;
  }
  if (kind === "door" && !switches.length && !w.config.netConnected) {
    const events: MapEvent[] = [];
    setDoor(a.sys, id, open, events);
    handleEvents(w, a, events);
    return events.length > 0;
  }
  return false;
}

/** An object menu's action on its target (the player must be near; the menu walks there first otherwise). */
export function actOnObject(w: GameWorld, t: ObjectTarget, action: "open" | "close" | "pickup" | "enter"): boolean {
  const a = attached.get(w);
  if (!a || !w.player.alive || w.config.spectator) return false;
  switch (t.kind) {
    case "switch":
    case "door":
      return action !== "pickup" && setSwitchOrDoor(w, a, t.kind, t.id, action !== "close");
    case "flag":
      return pickFlag(w, a, t.id);
    case "hide":
      return pickHide(w, a, t.id, t.spawn);
    case "vehicle":
      return enterVehicle(w) !== null;
    case "drop":
      return t.ids.length === 1 && takeDrop(w, t.ids[0], Infinity);
  }
}

/** Space / E: acts on the object under the player (vehicle entry, switch toggle, flag, hide or drop pickup). Returns what it acted on. */
export function interactWithMapObject(w: GameWorld): string | null {
  const a = attached.get(w);
  if (!a || !w.player.alive || w.config.spectator) return null;
  const entered = enterVehicle(w);
  if (entered) return `vehicle:${entered.id}`;
  const b = w.player.body;
  const c = interactionCandidate(a.sys, b.x, b.y, b.displayAimAngle, w.config.netConnected, w.serverItems);
  if (!c) return null;
  if (c.kind === "switch") handleEvents(w, a, toggleSwitch(a.sys, c.id));
  else if (c.kind === "flag") {
    if (!pickFlag(w, a, c.id)) return null;
  } else if (c.kind === "hide") {
    if (!pickHide(w, a, c.id, c.spawn)) return null;
  } else if (c.kind === "drop") {
    const g = w.serverItems.find((x) => x.id === c.id);
    if (g) takeDrop(w, g.id, g.quantity);
  }
  return `${c.kind}:${c.id}`;
}

const toGround = (i: NetGroundItem) => ({ id: i.dropId, itemId: i.itemId, x: i.x, y: i.y, quantity: i.quantity, source: "server" as const, droppedByPlayerAt: -Infinity });

/** Handle operations of the map-object section. */
export function mapObjectOperations(w: GameWorld) {
  const warpable = () => w.player.alive && !(w.vehicle && w.vehicle.isWarpable === false) && warpBlockReason(w) === null;
  return {
    isInNonWarpableVehicle: () => Boolean(w.vehicle && w.vehicle.isWarpable === false),
    /** Up to 10 random open tiles; true when the player moved. */
    randomWarp() {
      const lv = w.level;
      if (!lv || !warpable()) return false;
      for (let i = 0; i < 10; i++) {
        const tx = Math.floor(w.projectiles.random() * lv.width), ty = Math.floor(w.projectiles.random() * lv.height);
        if (lv.physics[ty * lv.width + tx] === 0) return teleport(w, tx * 16 + 8, ty * 16 + 8);
      }
      return false;
    },
    /** A random warp field of the player's side (mode 2 with the team), else any field not of mode 1; within 70 % of its size. */
    warpToTeamSpawn() {
      const a = attached.get(w);
      if (!a || !warpable()) return false;
      const fields = a.sys.warpFields;
      const own = fields.filter((f) => f.warpMode === 2 && f.warpModeParameter === a.team);
      const pool = own.length ? own : fields.filter((f) => f.warpMode !== 1);
      if (!pool.length) return false;
      const f = pool[Math.min(pool.length - 1, Math.floor(w.projectiles.random() * pool.length))];
      const p = randomPointIn(f.area, w.projectiles.random, 0.7);
      return teleport(w, p.x, p.y);
    },
    /** The server's flag table (flag id, carrier id, position, team), applied to the map's flags; `ownId` is the local player's id. */
    setNetFlags(records: Iterable<{ flag_id: number; carrier_id: number; pos_x: number; pos_y: number; team_id: number }>, ownId: number) {
      const a = attached.get(w);
      if (!a) return;
      const table = new Map<number, ServerFlag>();
      for (const r of records ?? []) table.set(r.flag_id, { id: r.flag_id, team: r.team_id, carrierId: r.carrier_id, x: r.pos_x, y: r.pos_y });
      applyServerFlags(a.sys, table, Number.isFinite(ownId) ? ownId : -1);
      // carried flags follow their carrier
      for (const f of a.sys.flags) {
        if (!f.isCarried || f.carriedByBotIdx === -1) continue;
        const i = indexOfNetPlayer(w.dummies, f.lastCarrierId);
        const d = i >= 0 ? w.dummies.list[i] : undefined;
        if (d) {
          f.x = d.body.x;
          f.y = d.body.y;
        }
      }
    },
    setNetSwitchState(switchId: number, open: boolean) {
      const a = attached.get(w);
      if (!a) return;
      handleEvents(w, a, setNetSwitchState(a.sys, switchId, Boolean(open), a.net.log));
    },
    /** The server's ground items, as the session sends them ({ dropId, itemId, posX, posY, quantity }) or with x / y. */
    setNetGroundItems(list: readonly (Partial<NetGroundItem> & { posX?: number; posY?: number })[]) {
      if (!Array.isArray(list)) return;
      const a = attach(w);
      a.ground.set(list.map((i) => ({
        dropId: Number(i.dropId), itemId: Number(i.itemId), x: Number(i.x ?? i.posX), y: Number(i.y ?? i.posY), quantity: Number(i.quantity), createdAt: Number(i.createdAt ?? w.nowMs),
      })));
      w.serverItems = [...a.ground.items.values()].map(toGround);
    },
    updateNetGroundItem(dropId: number, quantity: number) {
      const a = attach(w);
      const had = w.serverItems.find((i) => i.id === dropId);
      if (a.ground.update(dropId, quantity) && had && w.pickup.pending.has(dropId)) w.callbacks.playPickupSound();
      w.serverItems = [...a.ground.items.values()].map(toGround);
    },
  };
}

export function performPending(w: GameWorld) {
  const a = attachedOf(w);
  const p = a?.pendingAct;
  if (!a || !p) return;
  a.pendingAct = null;
  actOnObject(w, p.target, p.action);
}
