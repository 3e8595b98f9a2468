// The map-object state the game world carries beside its own record: the run-time objects, the
// server's ground items, the hide vehicles and what the player drives.
import { emptyHideVehicles, type Driving, type HideVehicles, type VehicleCatalog } from "../game/world/hideVehicles";
import { buildMapObjects } from "../game/world/lioObjects";
import { LocalDrops } from "../game/world/localDrops";
import { evaluateSkillLogic, type SkillLogicHolder } from "../game/skillLogic";
import type { ObjectTarget } from "../game/world/objectMenu";
import type { PortalMarker } from "../game/world/warps";
import { NetGroundItems, type MapObjectSystem, type SoundRef } from "../game/world/mapObjects";
import type { GameWorld } from "./gameWorld";

type Rec = Record<string, unknown>;

export interface MapObjectNet {
  sendPlayerPortal?: (portalId: number) => void;
  sendPlayerSwitch?: (open: boolean, switchId: number) => void;
  sendPlayerJoin?: (serverVehicleId: number) => void;
  sendPlayerDrop?: (itemId: number, quantity: number, x: number, y: number) => void;
  sendPlayerPickup?: (dropId: number, quantity: number) => void;
  /** A product (menu slot 0-15) of a production turret the zone knows. */
  sendPlayerProduce?: (computerVehicleId: number, produceItemIndex: number) => void;
  onFlagInteract?: (pickedUp: boolean, flagId: number) => void;
  onNetVehicleExit?: () => void;
  /** The player's vehicle changed: the record driven now and its innate items (null = back in the own vehicle). */
  onVehicleChange?: (vehicle: Rec | null, innate: ReadonlyMap<number, number> | null) => void;
  /** A map sound (door, switch, area or portal sound) at its attenuated volume and pan. */
  playSound?: (sound: SoundRef, volume: number, pan: number) => void;
  /** A sound of the interface ("warpIn" when a portal has no sound of its own). */
  playUiSound?: (name: string) => void;
  /** Doors opened or closed: paths through the map changed (bots rebuild their navigation grid). */
  onDoorsChanged?: () => void;
  /** A warp flash at the player's new position. */
  onWarpFlash?: (x: number, y: number) => void;
  /** Loads the crown graphic (the zone's `crownGraphic` property) the first time crowns are in play. */
  loadCrown?: (graphic: string | undefined) => Promise<unknown> | void;
  /** The zone's settings (`portalGraphic`, `crownGraphic`, …). */
  settings?: Readonly<Record<string, string>>;
  log?: (m: string) => void;
  /** The player's class, experience and skills, for the class logic of switches, warp fields and vehicles; absent or null = every logic passes. */
  holder?: () => SkillLogicHolder | null;
  /** Whether the player may use an item (pick-up menu marks the others "(unqual)"); absent = all. */
  itemUsable?: (itemId: number) => boolean;
  /** The zone's vehicles and items, for hide vehicles and turrets. */
  vehicles?: readonly Rec[];
  items?: readonly Rec[];
}

export interface Attached {
  sys: MapObjectSystem; ground: NetGroundItems; net: MapObjectNet; team: number; lastX: number; lastY: number;
  hv: HideVehicles; catalog: VehicleCatalog;
  /** The parked vehicle the player drives, null in the own vehicle. */
  driving: Driving | null;
  /** The player's own vehicle while driving another. */
  ownVehicle: Rec | null;
  /** An exit asked for before the server confirmed the entry. */
  exitPending: boolean;
  hidesOff: boolean;
  probe: boolean;
  portalMarker: PortalMarker | null;
  /** A portal's destination offered to the spectator (E jumps there) until the time given. */
  portalOffer: { x: number; y: number; until: number } | null;
  /** The map text the player dismissed (backquote); shown again once another text is active. */
  textDismissed: number | null;
  /** The map text shown last (its id), to notice changes. */
  shownTextId: number | null;
  /** LIO names by "kind:id" (for menu titles). */
  names: Map<string, string>;
  /** An object-menu action waiting for the player to arrive. */
  pendingAct: { target: ObjectTarget; action: "open" | "close" | "pickup" | "enter" } | null;
  /** Items on the ground in offline play (the world's `groundItems` is this list). */
  drops: LocalDrops;
  wasAlive: WeakMap<object, boolean>;
  lastBotCollectMs: number;
  crowned: Set<number>;
  crownsLoaded: boolean;
}

const attached = new WeakMap<GameWorld, Attached>();

export function catalogOf(vehicles: readonly Rec[] = [], items: readonly Rec[] = []): VehicleCatalog {
  const vs = new Map<number, Rec>(), is = new Map<number, Rec>();
  for (const v of vehicles) if (typeof v?.id === "number") vs.set(v.id, v);
  for (const i of items) if (typeof i?.id === "number") is.set(i.id, i);
  return { vehicle: (id) => vs.get(id), item: (id) => is.get(id) };
}

export const attachedOf = (w: GameWorld): Attached | undefined => attached.get(w);

export function attach(w: GameWorld): Attached {
  let a = attached.get(w);
  if (!a)
    attached.set(w, (a = {
      sys: buildMapObjects([]), ground: new NetGroundItems(), net: {}, team: 0, lastX: NaN, lastY: NaN,
      hv: emptyHideVehicles(), catalog: catalogOf(), driving: null, ownVehicle: null, exitPending: false, hidesOff: false, probe: false,
      portalMarker: null, portalOffer: null, textDismissed: null, shownTextId: null, names: new Map(), pendingAct: null, drops: new LocalDrops(), wasAlive: new WeakMap(), lastBotCollectMs: -Infinity, crowned: new Set(), crownsLoaded: false,
    }));
  return a;
}

export const mapObjectsOf = (w: GameWorld): MapObjectSystem | null => attached.get(w)?.sys ?? null;
export const hideVehiclesOf = (w: GameWorld): HideVehicles | null => attached.get(w)?.hv ?? null;

export function logTo(a: Attached, m: string) {
  (a.net.log ?? console.warn)(m);
}

/** Runs a network send; a failure is logged ("[Net] <what> failed: …") and the local state kept. */
export function send(a: Attached, what: string, f: (() => void) | undefined) {
  if (!f) return;
  try {
    f();
  } catch (err) {
    logTo(a, `[Net] ${what} failed: ${err instanceof Error ? err.message : String(err)}`);
  }
}

/** The view's width in screen pixels, for hearing map sounds (the camera keeps it current). */
export const listenerView = { width: 1280 };

/** Whether the player's class passes a map object's or vehicle's logic (true without a holder). */
export function logicPasses(a: Attached, logic: unknown, mapObject = true): boolean {
  const h = a.net.holder?.();
  return !h || evaluateSkillLogic(typeof logic === "string" ? logic : "", h, mapObject);
}
