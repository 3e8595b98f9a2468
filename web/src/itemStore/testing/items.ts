// Small item and skill records for the item store's tests.
import { ItemType, type Item } from "../../formats/itm";
import type { Skill } from "../../formats/rpg";
import { indexItems, indexSkills, type ZoneData } from "../../game/inventory";

export const item = (id: number, fields: Record<string, unknown> = {}): Item =>
  ({ _rawValues: [], itemType: ItemType.Projectile, version: 1, id, name: `item ${id}`, category: "", skillLogic: "", buyPrice: 100, sellPrice: 50, maxAllowed: 0, ...fields }) as Item;

export const skill = (skillId: number, fields: Partial<Skill> = {}): Skill =>
  ({
    version: 1, skillId, price: 0, defaultVehicleId: 0, resetSkills: 0, resetInventory: false, inventoryMutators: [], cashAdjustment: 0,
    name: `class ${skillId}`, category: "", logic: "", description: "", blobName: "", blobId: "", _rawValues: [], ...fields,
  }) as Skill;

export const zoneOf = (items: Item[], skills: Skill[] = []): ZoneData => ({ items: indexItems(items), skills: indexSkills(skills) });
