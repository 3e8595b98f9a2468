// Bot purchasing: the build that fits the bot (vehicle, then class, then any vehicle, else the
// default) and buying its items by priority with the cash the bot has.

export interface BuildItem { name: string; quantity: number; priority: number }
export interface BotBuild { vehicleId: number; classId?: number; items: BuildItem[] }
export interface BotPurchaseConfig {
  enabled: boolean;
  startingCash: number;
  cashPerKill: number;
  cashPerDeath: number;
  builds: BotBuild[];
  defaultBuild: BotBuild | null;
}

export const defaultPurchaseConfig = (): BotPurchaseConfig => ({ enabled: false, startingCash: 0, cashPerKill: 0, cashPerDeath: 0, builds: [], defaultBuild: null });

/** The first build for the bot's vehicle, then for its class, then for any vehicle (-1), else the default. */
export function buildFor(c: BotPurchaseConfig, vehicleId: number, classId: number): BotBuild | null {
  return c.builds.find((b) => b.vehicleId === vehicleId && b.vehicleId !== -1)
    ?? c.builds.find((b) => b.classId !== undefined && b.classId === classId)
    ?? c.builds.find((b) => b.vehicleId === -1)
    ?? c.defaultBuild;
}

export interface StoreItem { id: number; name: string; buyPrice: number; maxAllowed: number }

export interface PurchaseResult { cash: number; bought: { itemId: number; quantity: number }[]; skipped: string[] }

/**
 * Buys the build's items in ascending priority: an item is found by name (case-insensitive), skipped
 * when missing or not sold; the quantity tops up to the wanted one (capped by a negative `maxAllowed`);
 * too little cash buys what it allows, or nothing.
 */
export function buyBuild(build: BotBuild, cash: number, store: readonly StoreItem[], owned: (itemId: number) => number): PurchaseResult {
  const out: PurchaseResult = { cash, bought: [], skipped: [] };
  const byName = new Map(store.map((s) => [s.name.toLowerCase(), s]));
  for (const want of [...build.items].sort((a, b) => a.priority - b.priority)) {
    const item = byName.get(want.name.toLowerCase());
    if (!item) {
      out.skipped.push(`${want.name}: item not found`);
      continue;
    }
    if (!(item.buyPrice > 0)) {
      out.skipped.push(`${want.name}: not in store (buyPrice <= 0)`);
      continue;
    }
    let target = want.quantity;
    if (item.maxAllowed < 0) target = Math.min(target, -item.maxAllowed);
    const need = Math.max(0, target - owned(item.id));
    if (need === 0) continue;
    const affordable = Math.min(need, Math.floor(out.cash / item.buyPrice));
    if (affordable <= 0) {
      out.skipped.push(`${want.name}: insufficient cash (need ${need * item.buyPrice}, have ${out.cash})`);
      continue;
    }
    out.cash -= affordable * item.buyPrice;
    out.bought.push({ itemId: item.id, quantity: affordable });
  }
  return out;
}

/** A bot's weapon with its ammunition, as the offline bots carry them. */
export interface CarriedSlot { itemId: number; ammoItemId: number; ammo: number; capacity: number }

/** How many of an item a bot owns: the weapons it holds plus ammunition of that item in its slots. */
export function ownedCount(slots: readonly CarriedSlot[], itemId: number): number {
  return slots.reduce((n, s) => n + (s.itemId === itemId ? 1 : 0) + (s.ammoItemId === itemId && s.itemId !== itemId ? s.ammo : 0), 0);
}

/** Adds bought items: ammunition to the slots that use it, a held weapon's count to its ammunition, else a new slot. */
export function addBought(slots: CarriedSlot[], bought: readonly { itemId: number; quantity: number }[], ammoOf: (itemId: number) => number): void {
  for (const b of bought) {
    const user = slots.find((s) => s.ammoItemId === b.itemId && s.itemId !== b.itemId);
    if (user) user.ammo += b.quantity;
    else slots.push({ itemId: b.itemId, ammoItemId: ammoOf(b.itemId), ammo: b.quantity, capacity: 0 });
  }
}

/** On a revive: the bot gains its cash per death, then buys its build with what it has. */
export function purchaseOnRespawn(
  c: BotPurchaseConfig,
  bot: { cash: number; vehicleId: number; classId: number; slots: CarriedSlot[] },
  store: readonly StoreItem[],
  firstLife: boolean,
  ammoOf: (itemId: number) => number = (id) => id,
): PurchaseResult | null {
  if (!c.enabled) return null;
  const cash = firstLife ? c.startingCash : bot.cash + c.cashPerDeath;
  const build = buildFor(c, bot.vehicleId, bot.classId);
  if (!build) return { cash, bought: [], skipped: [] };
  const result = buyBuild(build, cash, store, (id) => ownedCount(bot.slots, id));
  addBought(bot.slots, result.bought, ammoOf);
  return result;
}
