// The canvas's menus: the object menu and the pick-up menu of map objects, and the context menu of a
// dummy; what a right-click opens or orders, the keys that work while a menu is open, and the actions.
import { contextMenuEntries, contextMenuTitle, type MenuEntry, type MenuTarget } from "../game/world/inputState";
import { objectAt, objectMenuItems, objectMenuTitle, type MenuItem, type ObjectTarget } from "../game/world/objectMenu";
import { pickupMenuKey, pickupRows, type PickupMenuState } from "../game/world/pickupMenu";
import { emptyPatrol, patrolClick, patrolDelete, routePoint, type PatrolNet, type RoutePoint } from "../game/world/placement";
import { giveCommand, nearestEnemy, rtsOrders, strategyOrder, unitNear, type StrategyKind, type Unit } from "../game/world/strategy";
import type { Dummy } from "./dummies";
import type { GameWorld } from "./gameWorld";
import { actOnObject, takeDrop } from "./mapObjectOps";
import { attachedOf } from "./mapObjectState";
import { warpPlayerTo } from "./warpOps";
import { orderMove } from "./playerOrders";

export { canvasUi, changed, closeMenu, type CanvasAction, type CanvasUi, type OpenMenu, type Placement } from "./canvasUi";
import { canvasUi, changed, closeMenu, type CanvasAction, type OpenMenu, type Placement } from "./canvasUi";

const units = (w: GameWorld): Unit[] =>
  w.dummies.list.map((d) => ({ x: d.body.x, y: d.body.y, alive: d.alive, ownSide: d.team === "player", isBot: !!d.isBot && !d.isNetPlayer }));

export const menuTargetOf = (d: Dummy): MenuTarget =>
  d.isNetPlayer ? "remotePlayer" : d.isBot ? (d.team === "player" ? "ownBot" : "enemyBot") : "trainingDummy";

function itemName(w: GameWorld, itemId: number): string {
  const rec = attachedOf(w)?.catalog.item(itemId);
  return rec && typeof rec.name === "string" && rec.name ? rec.name : `#${itemId}`;
}

function openPickupMenu(w: GameWorld, dropIds: number[], sx: number, sy: number) {
  const all = [...w.groundItems, ...w.serverItems];
  const drops = dropIds.map((id) => all.find((g) => g.id === id)).filter((g) => g !== undefined);
  const usable = attachedOf(w)?.net.itemUsable ?? (() => true);
  const rows = pickupRows(drops.map((g) => ({ itemId: g.itemId, name: itemName(w, g.itemId), quantity: g.quantity, usable: usable(g.itemId) })));
  canvasUi(w).menu = { type: "pickup", title: "Pick up", state: { rows, row: 0, column: "All" }, dropIds: drops.map((g) => g.id), sx, sy };
  changed(w);
}

export function setPlacementMode(w: GameWorld, mode: Placement["mode"] | null, wait = false) {
  const u = canvasUi(w);
  const kept = u.placement?.mode === mode ? u.placement : null;
  u.placement = mode ? { route: kept?.route ?? [], flags: kept?.flags ?? [], patrol: kept?.patrol ?? emptyPatrol(), mode, wait } : null;
  changed(w);
}

/** A left click in a placement mode; true when the mode took it. */
export function placementClick(w: GameWorld, x: number, y: number, act: CanvasAction = () => {}): boolean {
  const pl = canvasUi(w).placement;
  if (!pl) return false;
  if (pl.mode === "warp") {
    warpPlayerTo(w, x, y);
    return true;
  }
  if (pl.mode === "route") {
    const a = attachedOf(w);
    const objs = [
      ...(a?.sys.portals ?? []).map((p) => ({ kind: "portal" as const, id: p.id, x: p.area.x, y: p.area.y })),
      ...(a?.sys.switches ?? []).map((s) => ({ kind: "switch" as const, id: s.id, x: s.area.x, y: s.area.y })),
    ];
    pl.route = [...pl.route, routePoint(x, y, objs, pl.wait)];
  } else if (pl.mode === "flag") pl.flags = [...pl.flags, { x, y }];
  else pl.patrol = patrolClick(pl.patrol, x, y);
  act("placement", pl);
  changed(w);
  return true;
}

/** Right-click ("RTS Command") at a world point. Returns what it did. */
export function rightClick(w: GameWorld, x: number, y: number, sx: number, sy: number, shift: boolean, act: CanvasAction = () => {}): string {
  const u = canvasUi(w);
  const p = w.player;
  if (u.placement?.mode === "patrol") {
    u.placement.patrol = patrolDelete(u.placement.patrol, x, y);
    act("placement", u.placement);
    changed(w);
    return "delete";
  }
  if (u.selected.size) {
    const { orders, marker } = rtsOrders(units(w), u.selected, x, y, w.nowMs);
    for (const [i, o] of orders) giveCommand(w.dummies.list[i].orderQueue, o);
    u.marker = { kind: marker, x, y, at: w.nowMs };
    changed(w);
    return marker;
  }
  if (!p.alive || w.config.spectator || !w.config.playgroundMode) return "none";
  const di = unitNear(units(w), x, y);
  if (di >= 0) {
    const d = w.dummies.list[di];
    const target = menuTargetOf(d);
    u.menu = { type: "context", target, dummyIdx: di, title: contextMenuTitle(d.name, d.hp, d.maxHp), entries: contextMenuEntries(target, w.config.netConnected), sx, sy };
    act("playSound", "pick");
    changed(w);
    return "context";
  }
  const a = attachedOf(w);
  const t = a ? objectAt(a.sys, a.hv.parked, [...w.groundItems, ...w.serverItems], x, y, p.body.x, p.body.y, w.config.itemPickupDistance) : null;
  if (t && a) {
    if (t.kind === "drop" && t.ids.length > 1) openPickupMenu(w, t.ids, sx, sy);
    else {
      const name = t.kind === "vehicle" ? undefined : a.names.get(`${t.kind}:${"id" in t ? t.id : ""}`);
      const vehicleName = t.kind === "vehicle" ? String(a.catalog.vehicle(t.vehicleId)?.name ?? "") : undefined;
      const title = t.kind === "drop" ? itemName(w, w.groundItems.concat(w.serverItems).find((g) => g.id === t.ids[0])?.itemId ?? 0) : objectMenuTitle(t, name, vehicleName);
      u.menu = { type: "object", target: t, title, items: objectMenuItems(t), sx, sy };
      changed(w);
    }
    return "object";
  }
  orderMove(w.moveOrder, x, y, shift, p.body.direction);
  return "move";
}

/** How far the player may be from an object to act on it at once; farther, the player walks there first. */
const REACH_PX = 80;

/** Runs an object-menu action: at once when in reach, else after walking there. */
export function objectAction(w: GameWorld, t: ObjectTarget, action: MenuItem["action"]): boolean {
  const b = w.player.body;
  closeMenu(w);
  if (Math.hypot(t.x - b.x, t.y - b.y) <= (t.kind === "vehicle" ? 48 : REACH_PX)) return actOnObject(w, t, action);
  orderMove(w.moveOrder, t.x, t.y, false, b.direction);
  w.moveOrder.interaction = { kind: action === "close" ? "close" : action === "open" ? "open" : "pickup", x: t.x, y: t.y };
  const a = attachedOf(w);
  if (a) a.pendingAct = { target: t, action };
  return false;
}

/** Arrival of a walk started by the object menu. */
function order(d: Dummy, kind: StrategyKind, x: number, y: number, targetIdx: number, now: number) {
  giveCommand(d.orderQueue, strategyOrder(kind, x, y, targetIdx, now));
}

/** Takes control of an own bot (offline only): player and bot swap places, motion, health, energy and weapon state. */
export function takeControl(w: GameWorld, idx: number): boolean {
  const d = w.dummies.list[idx];
  if (!d || w.config.netConnected || !d.alive || !w.player.alive) return false;
  const p = w.player;
  [p.body, d.body] = [d.body, p.body];
  p.drawX = p.body.x;
  p.drawY = p.body.y;
  const s = w.stats;
  [s.hp, d.hp] = [d.hp, s.hp];
  [s.maxHp, d.maxHp] = [d.maxHp, s.maxHp];
  [s.energy, d.energy] = [d.energy, s.energy];
  [s.maxEnergy, d.maxEnergy] = [d.maxEnergy, s.maxEnergy];
  [w.weapon, d.weaponState] = [d.weaponState, w.weapon];
  const own = w.vehicle?.id;
  if (typeof own === "number") d.vehicleId = own;
  return true;
}

/** Runs a context-menu entry on its dummy. */
export function contextAction(w: GameWorld, m: Extract<OpenMenu, { type: "context" }>, action: string, act: CanvasAction = () => {}): void {
  const d = w.dummies.list[m.dummyIdx];
  closeMenu(w);
  if (!d) return;
  const p = w.player.body;
  const now = w.nowMs;
  const ownBots = () => w.dummies.list.map((x, i) => [x, i] as const).filter(([x]) => x.isBot && !x.isNetPlayer && x.team === "player" && x.alive);
  switch (action) {
    case "follow":
      orderMove(w.moveOrder, d.body.x, d.body.y, false, p.direction);
      w.moveOrder.followIdx = m.dummyIdx;
      return;
    case "followMe":
      return order(d, "follow", p.x, p.y, -1, now);
    case "hold":
    case "ambush":
      return order(d, action, d.body.x, d.body.y, -1, now);
    case "retreat":
      return order(d, "retreat", p.x, p.y, -1, now);
    case "push": {
      const e = nearestEnemy(units(w), m.dummyIdx);
      if (e >= 0) order(d, "push", w.dummies.list[e].body.x, w.dummies.list[e].body.y, e, now);
      return;
    }
    case "message":
      return act("openChat", `:${d.name}:`);
    case "takeControl":
      takeControl(w, m.dummyIdx);
      return;
    case "attack": {
      const sel = canvasUi(w).selected;
      const attackers = sel.size ? [...sel].map((i) => [w.dummies.list[i], i] as const).filter(([x]) => x?.alive) : ownBots();
      for (const [b] of attackers) order(b, "attack", d.body.x, d.body.y, m.dummyIdx, now);
      return;
    }
    case "focusFire":
      for (const [b] of ownBots()) order(b, "attack", d.body.x, d.body.y, m.dummyIdx, now);
      return;
    case "playerInfo": {
      const i = d.netInfo ?? {};
      act("gameMessage", ["feedback", `Player Info ${d.name}`]);
      act("gameMessage", ["feedback", `Squad: ${i.squad || "(none)"}`]);
      act("gameMessage", ["feedback", `Ping: ${i.ping !== undefined ? `${Math.round(i.ping)} ms` : "unknown"}`]);
      act("gameMessage", ["feedback", `Packet loss: ${i.packetLoss !== undefined ? `${i.packetLoss}%` : "unknown"}`]);
      return;
    }
    case "heal":
      d.hp = d.maxHp;
      d.alive = true;
      return;
    case "switchTeam":
      d.team = d.team === "player" ? "enemy" : "player";
      return;
    case "remove":
      w.dummies.list.splice(m.dummyIdx, 1);
      w.dummies.byNetId.clear();
      canvasUi(w).selected.clear();
      return;
    default:
      // spectate, followProjectile, zoomTo, utilities, changeClass: the playground's panels
      act(action, m.dummyIdx);
  }
}

/** A key while a menu is open; true when the menu used it (it then never reaches the game). */
export function menuKey(w: GameWorld, e: { code: string; key: string }, act: CanvasAction = () => {}): boolean {
  const m = canvasUi(w).menu;
  if (!m) return false;
  if (e.code === "Escape") {
    closeMenu(w);
    return true;
  }
  if (m.type === "pickup") {
    const r = pickupMenuKey(m.state, e.code, e.key);
    if ("close" in r) closeMenu(w);
    else if ("take" in r) {
      takeDrop(w, m.dropIds[r.take.row], r.take.amount);
      closeMenu(w);
    } else {
      changed(w);
      return r.handled;
    }
    return true;
  }
  const letter = e.code === "Space" ? "Space" : /^Key[A-Z]$/.test(e.code) ? e.code.slice(3) : "";
  if (m.type === "object") {
    const item = m.items.find((i) => i.key === letter);
    if (!item) return false;
    objectAction(w, m.target, item.action);
    return true;
  }
  const entry = m.entries.find((x) => x.key === letter);
  if (!entry) return false;
  contextAction(w, m, entry.action, act);
  return true;
}
