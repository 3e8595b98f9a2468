// Classes ("skills") and vehicles: the gates of the store and the class screen, the per-zone
// memory of class and vehicle, the offline application of a class and the offline vehicle choice.
import type { Skill } from "../formats/rpg";
import { VehicleType, type VehicleSummary } from "../formats/veh";
import type { ZoneData } from "../game/inventory";
import { applySkill, type PlayerHolder } from "./playerGrant";

export const classMemoryKey = (zone: string) => "playground-skillName:" + zone.toLowerCase();
export const vehicleMemoryKey = (zone: string) => "playground-vehicleId:" + zone.toLowerCase();

/** A skill priced -2 cannot be chosen (except in the training range). */
export const LOCKED_PRICE = -2;

export interface ScreenGate {
  spectating: boolean;
  /** The zone lets spectators use this screen. */
  spectatorsAllowed: boolean;
  screenExists: boolean;
}

export function storeRefusal(g: ScreenGate & { offline: boolean; trainingRange: boolean; terrainAllowsStore: boolean }): string | null {
  if (g.spectating && !g.spectatorsAllowed) return "The store is not available while spectating";
  if (!g.screenExists) return "This zone has no store";
  if (g.offline && !g.trainingRange && !g.spectating && !g.terrainAllowsStore) return "The store is not available on this terrain";
  return null;
}

export function classScreenRefusal(g: ScreenGate): string | null {
  if (g.spectating && !g.spectatorsAllowed) return "Classes are not available while spectating";
  if (!g.screenExists) return "This zone has no class screen";
  return null;
}

/** Offline outside a class-select terrain (not spectating, not in the training range) a class cannot be bought. */
export function classApplyRefusal(g: { connected: boolean; spectating: boolean; trainingRange: boolean; terrainAllowsClasses: boolean }): string | null {
  if (g.connected || g.spectating || g.trainingRange || g.terrainAllowsClasses) return null;
  return "Classes can't be purchased from this area — spectate or return to a class-select area";
}

/** Skills grouped by category (sorted by name), each category's skills in file order. */
export function skillsByCategory(skills: readonly Skill[]): [string, Skill[]][] {
  const groups = new Map<string, Skill[]>();
  for (const s of skills) {
    const c = s.category.trim() || "Uncategorized";
    groups.set(c, [...(groups.get(c) ?? []), s]);
  }
  return [...groups].sort(([a], [b]) => a.localeCompare(b));
}

export const isLocked = (skill: Skill, trainingRange: boolean) => skill.price === LOCKED_PRICE && !trainingRange;

/**
 * Applies a class offline: a class that resets the inventory first goes back to the innate
 * items, then its mutators are granted with its cash adjustment. The vehicle to select next
 * (its default vehicle), if any.
 */
export function applyClassOffline(zone: ZoneData, player: PlayerHolder, skill: Skill, innate: readonly number[]): number | undefined {
  if (skill.resetInventory) {
    player.inventory = innate.filter((id) => id !== 0).map((itemId) => ({ itemId, quantity: 1 }));
    player.activeUtilities = player.activeUtilities.filter((id) => innate.includes(id));
  }
  player.classId = skill.skillId;
  applySkill(zone, player, skill);
  return skill.defaultVehicleId > 0 ? skill.defaultVehicleId : undefined;
}

const hasSprite = (v: VehicleSummary) => !!v.spriteBlobName && !!v.spriteBlobId;

/** The vehicles a player may pick offline: all but spectator vehicles. */
export const choosableVehicles = (all: readonly VehicleSummary[]) => all.filter((v) => v.vehicleType !== VehicleType.Spectator);

/** The vehicle at zone start: the remembered class's default vehicle (with a sprite), the remembered vehicle, the first with a sprite, the first. */
export function startVehicle(
  vehicles: readonly VehicleSummary[],
  skills: readonly Skill[],
  rememberedClass: string | null,
  rememberedVehicle: number | null,
): VehicleSummary | undefined {
  const list = choosableVehicles(vehicles);
  const cls = rememberedClass ? skills.find((s) => s.name.toLowerCase() === rememberedClass.toLowerCase()) : undefined;
  const byClass = cls && list.find((v) => v.id === cls.defaultVehicleId && hasSprite(v));
  return byClass ?? list.find((v) => v.id === rememberedVehicle) ?? list.find(hasSprite) ?? list[0];
}
