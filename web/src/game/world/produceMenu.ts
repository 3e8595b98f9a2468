// The produce menu of a production turret: the 16 build products of its vehicle record, the keys
// that pick them (1-9, 0, Q-Y; Space takes the first usable one) and which of them the player may use.

type Rec = Record<string, unknown>;
const n = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export const PRODUCT_COUNT = 16;
/** Key labels of products 1 to 16. */
export const PRODUCT_KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Q", "W", "E", "R", "T", "Y"] as const;
/** How near the player must stand to a production turret to open its menu. */
export const PRODUCE_MENU_DISTANCE = 96;

export interface ProductEntry {
  /** Menu slot 0-15, as the zone's produce request names it. */
  index: number;
  key: string;
  title: string;
  productToCreate: number;
  quantity: number;
  cost: number;
  usable: boolean;
}

export interface ProduceMenu {
  turretKey: string;
  netVehicleId: number;
  vehicleId: number;
  name: string;
  x: number;
  y: number;
  products: ProductEntry[];
}

/** All 16 products of a vehicle record, usable when something is produced, it is affordable and its logic passes. */
export function productsOf(vehicle: Rec | undefined, cash: number, logicPasses: (logic: unknown) => boolean): ProductEntry[] {
  const list = Array.isArray(vehicle?.products) ? (vehicle!.products as Rec[]) : [];
  return Array.from({ length: PRODUCT_COUNT }, (_, index) => {
    const p = list[index] ?? {};
    const productToCreate = n(p.productToCreate);
    const cost = Math.max(0, n(p.cost));
    return {
      index, key: PRODUCT_KEYS[index], title: typeof p.title === "string" ? p.title : "", productToCreate, quantity: n(p.quantity), cost,
      usable: productToCreate > 0 && cash >= cost && logicPasses(p.skillLogic),
    };
  });
}

/** The products a menu lists: those that produce something. */
export const offeredProducts = (all: readonly ProductEntry[]) => all.filter((p) => p.productToCreate > 0);

/** Whether a vehicle record builds anything. */
export const isProductionVehicle = (vehicle: Rec | undefined) =>
  Array.isArray(vehicle?.products) && (vehicle!.products as Rec[]).some((p) => n(p?.productToCreate) > 0);

/** The product a key picks in an open menu: Space the first usable one, 1-9, 0 and Q-Y their slot; null for other keys. */
export function productForKey(menu: ProduceMenu, code: string): ProductEntry | null {
  if (code === "Space") return menu.products.find((p) => p.usable) ?? null;
  const label = code.startsWith("Digit") ? code.slice(5) : code.startsWith("Key") ? code.slice(3) : "";
  const index = PRODUCT_KEYS.indexOf(label as (typeof PRODUCT_KEYS)[number]);
  if (index < 0) return null;
  const p = menu.products.find((e) => e.index === index);
  return p && p.usable ? p : null;
}

/** Whether a key belongs to an open produce menu (it then does not reach the game). */
export function isProduceKey(code: string): boolean {
  if (code === "Space" || code === "Escape") return true;
  const label = code.startsWith("Digit") ? code.slice(5) : code.startsWith("Key") ? code.slice(3) : "";
  return PRODUCT_KEYS.includes(label as (typeof PRODUCT_KEYS)[number]);
}
