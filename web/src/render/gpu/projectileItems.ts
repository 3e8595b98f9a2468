// The zone's projectile items, shared by the panels that pick a weapon: published to subscribers
// whenever the zone's items change.
import { ItemType } from "../../formats/itm";

export interface ProjectileItem {
  id: number;
  /** The item's name, or "Item #" + id when it has none. */
  name: string;
  category: string;
  graphics: { fire: unknown; projectile: unknown; trail: unknown; explosion: unknown; shadow: unknown };
}

/** The projectile items among a zone's item records, in their order. */
export function projectileItemsOf(items: Iterable<Record<string, unknown>>): ProjectileItem[] {
  const out: ProjectileItem[] = [];
  for (const it of items) {
    if (it.itemType !== ItemType.Projectile || typeof it.id !== "number") continue;
    const name = typeof it.name === "string" && it.name.trim() ? it.name : `Item #${it.id}`;
    out.push({
      id: it.id,
      name,
      category: typeof it.category === "string" ? it.category : "",
      graphics: { fire: it.fireGraphic, projectile: it.projectileGraphic, trail: it.trailGraphic, explosion: it.explosionGraphic, shadow: it.shadowGraphic },
    });
  }
  return out;
}

let published: ProjectileItem[] = [];
const subscribers = new Set<(items: readonly ProjectileItem[]) => void>();

/** Publishes the projectile items of the zone's new item list. */
export function publishProjectileItems(items: Iterable<Record<string, unknown>>): readonly ProjectileItem[] {
  published = projectileItemsOf(items);
  for (const fn of subscribers) fn(published);
  return published;
}

export const projectileItems = (): readonly ProjectileItem[] => published;

/** Calls `fn` with the current list at once and with every published one; returns the unsubscribe. */
export function subscribeProjectileItems(fn: (items: readonly ProjectileItem[]) => void): () => void {
  subscribers.add(fn);
  fn(published);
  return () => subscribers.delete(fn);
}
