// What a bot plays and buys: its class (`resolvedSkill`) chosen at load, the arsenal and the
// primary weapon of the class setup, and the buy list of one life.
import { ItemType } from "../formats/itm";
import type { Skill } from "../formats/rpg";
import { activeUtilitiesOfSetup, arsenalOf, buildGenerator, classSetup, findClassSkill, primaryWeaponOf, randomClass, uslMetaClass, type BotZone, type ClassSetup } from "../game/botBuilds";
import type { WeaponSpec } from "../game/weaponSpecs";
import type { BotConfig } from "./botConfig";

export interface BotClass {
  resolvedSkill: Skill;
  setup: ClassSetup;
  arsenal: WeaponSpec[];
  primary: WeaponSpec | null;
  activeUtilities: number[];
  /** Chosen at random (or dynamically): may be re-rolled when the zone never grants it. */
  rerollable: boolean;
}

/** The class name a seat plays: the configured one, the composition's, or a seeded random one. */
export function classNameFor(config: BotConfig, zone: BotZone, denied: ReadonlySet<string> = new Set()): string | null {
  if (config.skill) return config.skill;
  if (config.classComp === "usl-meta") return uslMetaClass(zone, config.rosterSize, config.globalSeat);
  const random = buildGenerator(config.globalSeat);
  for (let i = 0; i <= denied.size + 3; i++) {
    const name = randomClass(zone, random);
    if (name === null || !denied.has(name.toLowerCase())) return name;
  }
  return null;
}

export function botClassOf(zone: BotZone, className: string, rerollable: boolean): BotClass | null {
  const resolvedSkill = findClassSkill(zone, className);
  const setup = resolvedSkill ? classSetup(zone, className) : null;
  if (!resolvedSkill || !setup) return null;
  const arsenal = arsenalOf(zone, setup);
  return { resolvedSkill, setup, arsenal, primary: primaryWeaponOf(zone, setup, arsenal), activeUtilities: activeUtilitiesOfSetup(zone, setup), rerollable };
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** One life's buys: each arsenal weapon (its own ammunition counted as start ammunition), separate ammunition up to its cap, and the class's utilities; items held in the wanted quantity are left out. */
export function buyList(zone: BotZone, cls: BotClass, held: ReadonlyMap<number, number>): { itemId: number; quantity: number }[] {
  const wanted = new Map<number, number>();
  for (const spec of cls.arsenal) {
    const ownAmmo = spec.useAmmoID === spec.itemId;
    const item = zone.items.get(spec.itemId);
    const count = ownAmmo ? (spec.startAmmo > 0 ? spec.startAmmo : Math.max(1, Math.min(25, Math.abs(num(item?.maxAllowed)) || 1))) : 1;
    wanted.set(spec.itemId, Math.max(wanted.get(spec.itemId) ?? 0, count));
    if (spec.useAmmoID > 0 && !ownAmmo) {
      const ammo = zone.items.get(spec.useAmmoID);
      wanted.set(spec.useAmmoID, Math.abs(num(ammo?.maxAllowed)) || 300);
    }
  }
  for (const id of cls.activeUtilities) if (zone.items.get(id)?.itemType === ItemType.Utility) wanted.set(id, Math.max(1, wanted.get(id) ?? 0));
  const out: { itemId: number; quantity: number }[] = [];
  for (const [itemId, quantity] of wanted) {
    const missing = quantity - (held.get(itemId) ?? 0);
    if (missing > 0) out.push({ itemId, quantity: missing });
  }
  return out;
}
