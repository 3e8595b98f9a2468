// Production turrets: the produce menu the player opens with Space near a friendly one, the keys
// that pick its products while it is open, and the read-outs of the handle. The zone builds what
// is picked; offline nothing is produced.
import type { MapTurret } from "../game/world/hideVehicles";
import { PRODUCE_MENU_DISTANCE, isProductionVehicle, offeredProducts, productForKey, productsOf, type ProduceMenu, type ProductEntry } from "../game/world/produceMenu";
import type { GameWorld } from "./gameWorld";
import { attachedOf, logicPasses, logTo, send, type Attached } from "./mapObjectState";

interface ProduceState {
  callback: ((menu: ProduceMenu | null) => void) | null;
  open: ProduceMenu | null;
}

const states = new WeakMap<GameWorld, ProduceState>();
function stateOf(w: GameWorld): ProduceState {
  let s = states.get(w);
  if (!s) states.set(w, (s = { callback: null, open: null }));
  return s;
}

function allProducts(w: GameWorld, a: Attached, t: MapTurret): ProductEntry[] {
  return productsOf(a.catalog.vehicle(t.type), w.stats.cash, (logic) => logicPasses(a, logic));
}

function menuOf(w: GameWorld, a: Attached, t: MapTurret): ProduceMenu {
  const v = a.catalog.vehicle(t.type);
  return {
    turretKey: t.key ?? `net-${t.netVehicleId}`, netVehicleId: t.netVehicleId, vehicleId: t.type, name: String(v?.name ?? `Vehicle #${t.type}`), x: t.x, y: t.y,
    products: offeredProducts(allProducts(w, a, t)),
  };
}

const producing = (a: Attached, t: MapTurret) => t.alive && t.playerSide && isProductionVehicle(a.catalog.vehicle(t.type));

/** The menu of the nearest living friendly production turret within reach of the living player. */
export function nearbyProduceMenu(w: GameWorld): ProduceMenu | null {
  const a = attachedOf(w);
  const p = w.player;
  if (!a || !p.alive || w.config.spectator) return null;
  let best: MapTurret | null = null;
  let bestD = PRODUCE_MENU_DISTANCE;
  for (const t of a.hv.turrets) {
    if (!producing(a, t)) continue;
    const d = Math.hypot(t.x - p.body.x, t.y - p.body.y);
    if (d <= bestD) [best, bestD] = [t, d];
  }
  return best ? menuOf(w, a, best) : null;
}

/** The menu of a production turret standing at a map point (within its radius, at least 32 px). */
export function produceMenuAt(w: GameWorld, x: number, y: number): ProduceMenu | null {
  const a = attachedOf(w);
  if (!a || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  for (const t of a.hv.turrets) {
    if (!producing(a, t)) continue;
    const v = a.catalog.vehicle(t.type);
    const r = Math.max(32, Number(v?.physicalRadius) || 0);
    if (Math.hypot(t.x - x, t.y - y) <= r) return menuOf(w, a, t);
  }
  return null;
}

/** Space near a production turret: the menu opens (when the playground listens). */
export function openProduceMenu(w: GameWorld): boolean {
  const s = stateOf(w);
  if (!s.callback) return false;
  const menu = nearbyProduceMenu(w);
  if (!menu) return false;
  s.open = menu;
  s.callback(menu);
  return true;
}

export function closeProduceMenu(w: GameWorld): boolean {
  const s = stateOf(w);
  if (!s.open) return false;
  s.open = null;
  s.callback?.(null);
  return true;
}

export const produceMenuOpen = (w: GameWorld) => stateOf(w).open !== null;

/** A product picked from the open menu: connected, the zone is asked to build it; the menu closes. */
export function pickProduct(w: GameWorld, product: ProductEntry): void {
  const s = stateOf(w);
  const menu = s.open;
  const a = attachedOf(w);
  if (!menu || !a) return;
  if (!w.config.netConnected || menu.netVehicleId < 0) logTo(a, `[Produce] ${menu.name}: production needs the zone server's turret`);
  else send(a, "sendPlayerProduce", a.net.sendPlayerProduce && (() => a.net.sendPlayerProduce!(menu.netVehicleId, product.index)));
  closeProduceMenu(w);
}

/** A key while the menu is open: Escape closes, Space, 1-9, 0 and Q-Y pick; true when the menu took the key. */
export function produceMenuKey(w: GameWorld, code: string): boolean {
  const menu = stateOf(w).open;
  if (!menu) return false;
  if (code === "Escape") return closeProduceMenu(w);
  const product = productForKey(menu, code);
  if (product) pickProduct(w, product);
  return product !== null;
}

export function produceOperations(w: GameWorld) {
  return {
    /** Told the menu when Space opens one near a production turret, and null when it closes. */
    setProduceMenuCallback(cb: ((menu: ProduceMenu | null) => void) | null) {
      stateOf(w).callback = typeof cb === "function" ? cb : null;
    },
    getNearbyProduceMenu: () => nearbyProduceMenu(w),
    getProduceMenuAt: (x: number, y: number) => produceMenuAt(w, x, y),
    /** Every one of the 16 products of a turret (by the zone's vehicle id or the turret's key), or null. */
    getTurretAllProducts(turret: number | string): ProductEntry[] | null {
      const a = attachedOf(w);
      const t = a?.hv.turrets.find((x) => (typeof turret === "number" ? x.netVehicleId === turret && turret >= 0 : (x.key ?? `net-${x.netVehicleId}`) === turret));
      return a && t ? allProducts(w, a, t) : null;
    },
  };
}
