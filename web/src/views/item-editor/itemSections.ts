// The item editor's sections as data: which kinds show them, the fields they edit, and the named
// values some number fields show in place of the number.
import { isWeaponKind, ItemType, PICKUP_MODE_LABELS, START_MODE_LABELS, WARP_MODE_LABELS } from "../../formats/itm";
import type { FieldDef, OptionList } from "../vehicle-editor/vehicleSections";

export type ItemSectionBody =
  | "fields"
  | "graphics"
  | "sounds"
  | "energy"
  | "damage"
  | "armor"
  | "slots"
  | "children"
  | "upgrades"
  | "skills"
  | "weapon-test";

export interface ItemSectionDef {
  id: string;
  title: string;
  body: ItemSectionBody;
  shown(kind: number): boolean;
  fields?: FieldDef[];
}

const n = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "number" } });
const named = (label: string, field: string, names: OptionList): FieldDef => ({ label, field, type: { kind: "named", names } });
const choice = (label: string, field: string, labels: readonly string[]): FieldDef => ({ label, field, type: { kind: "choice", options: labels.map((l, i) => [i, l] as const) } });
const flag = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "toggle" } });
const item = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "item" } });
const text = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "text" } });

const NO_YES: OptionList = [[0, "No"], [1, "Yes"]];
export const DAMAGE_KINDS = ["Kinetic", "Explosive", "Electronic", "Psionic", "Bypass", "Energy"] as const;
export const DAMAGE_MODE_NAMES: OptionList = [[0, "Hit Points"], [1, "Bypass"], [2, "Energy"]];

const all = (k: number) => k !== ItemType.Nested;
const is = (...kinds: number[]) => (k: number) => kinds.includes(k);
const SOUNDLESS = new Set<number>([ItemType.Nested, ItemType.Ammo, ItemType.Multi, ItemType.Upgrade, ItemType.Skill]);

export const ITEM_SECTIONS: readonly ItemSectionDef[] = [
  { id: "general", title: "General", body: "fields", shown: all, fields: [n("ID", "id"), text("Name", "name"), text("Category", "category"), { label: "Description", field: "description", type: { kind: "textarea" } }, { label: "Skill Logic", field: "skillLogic", type: { kind: "logic" } }] },
  {
    id: "economics", title: "Economics", body: "fields", shown: all,
    fields: [
      named("Buy Price", "buyPrice", [[0, "Not purchaseable"]]), named("Sell Price", "sellPrice", [[-1, "No buy back"], [0, "Free (no return)"]]),
      named("Probability", "probability", [[-1, "Always visible"], [0, "Hidden"]]), flag("Droppable", "droppable"),
      named("Max Allowed", "maxAllowed", [[0, "Unlimited"]]), choice("Pickup Mode", "pickupMode", PICKUP_MODE_LABELS),
      named("Key Preference", "keyPreference", [[0, "None"]]), n("Recommended", "recommended"),
    ],
  },
  {
    id: "advanced", title: "Advanced", body: "fields", shown: all,
    fields: [
      named("Expire Timer", "expireTimer", [[0, "Never expires"]]), { label: "Radar Color", field: "radarColor", type: { kind: "colour" } },
      n("Bounty Points", "prizeBountyPoints"), n("Relative ID", "relativeID"), named("Held Cat. Type", "heldCategoryType", [[0, "None"]]),
      named("Prune Drop %", "pruneDropPercent", [[0, "None"], [1000, "All"]]), named("Prune Odds", "pruneOdds", [[0, "Never"], [1000, "Always"]]),
    ],
  },
  { id: "item-graphics", title: "Graphics", body: "graphics", shown: all },
  { id: "item-sounds", title: "Sounds", body: "sounds", shown: (k) => !SOUNDLESS.has(k) },
  { id: "ammo-req", title: "Ammo & Requirements", body: "fields", shown: isWeaponKind, fields: [item("Ammo Item", "ammoID"), n("Used Per Shot", "ammoUsedPerShot"), n("Ammo Capacity", "ammoCapacity"), item("Required Item", "requiredItemID"), n("Required Amount", "requiredItemAmount")] },
  { id: "firing", title: "Firing", body: "fields", shown: isWeaponKind, fields: [n("Fire Delay", "fireDelay"), n("Fire Delay Other", "fireDelayOther"), named("Max Fire Delay", "maxFireDelay", [[-1, "Unlimited"]]), n("Entry Fire Delay", "entryFireDelay"), n("2nd Shot Energy", "secondShotEnergy"), n("2nd Shot Timeout", "secondShotTimeout")] },
  { id: "reload", title: "Reload", body: "fields", shown: isWeaponKind, fields: [named("Normal", "reloadDelayNormal", [[0, "None"]]), named("Partial", "reloadDelayPartial", [[0, "None"]]), named("Async", "reloadDelayAsync", [[0, "None"]]), named("Async Partial", "reloadDelayAsyncPartial", [[0, "None"]])] },
  { id: "routing", title: "Routing", body: "fields", shown: isWeaponKind, fields: [named("Route Range", "routeRange", [[0, "Default"]]), named("Rotational Range", "routeRotationalRange", [[0, "Default"]]), flag("Route Friendly", "routeFriendly")] },
  { id: "recoil-cost", title: "Recoil & Cost", body: "fields", shown: isWeaponKind, fields: [n("Recoil H", "recoilHorizontal"), n("Recoil V", "recoilVertical"), n("Cash Cost", "cashCost")] },
  { id: "prefire", title: "Prefire", body: "fields", shown: isWeaponKind, fields: [n("Delay", "prefireDelay"), named("Reliability", "reliability", [[0, "Never misfires"], [1000, "Always misfires"]]), n("Reliability FD", "reliabilityFireDelay"), flag("Movement Cancels", "movementCancelsPrefire"), flag("Notify Others", "notifyOthersOfPrefire")] },
  { id: "energy-cost", title: "Energy Cost (Terrain)", body: "energy", shown: isWeaponKind },
  {
    id: "carry-soccer", title: "Carry & Soccer", body: "fields", shown: isWeaponKind,
    fields: [
      flag("Use w/ Ball", "useWhileCarryingBall"), flag("Use w/ Flag", "useWhileCarryingFlag"), n("Throw", "soccerThrow"),
      named("Ball Friction", "soccerBallFriction", [[-1, "Use default"], [0, "None"]]), named("Ball Speed", "soccerBallSpeed", [[0, "Default"]]),
      n("Low Angle", "soccerLowFireAngle"), n("High Angle", "soccerHighFireAngle"),
    ],
  },
  {
    id: "proj-physics", title: "Projectile Physics", body: "fields", shown: is(ItemType.Projectile),
    fields: [
      n("Muzzle Velocity", "muzzleVelocity"), named("H. Friction", "horizontalFriction", [[0, "Full friction"], [10000, "None"]]),
      named("Gravity Accel", "gravityAcceleration", [[0, "None"], [1, "Level gravity"]]), n("Inherit Speed %", "inheritedSpeed"), n("Inherit Z Spd %", "inheritZSpeed"),
      n("Start Height Adj", "startHeightAdjust"), named("Low Fire Angle", "lowFireAngle", [[0, "Flat"], [-1000, "Inherit vehicle"]]), n("High Fire Angle", "highFireAngle"),
      n("Low Rot Angle", "lowRotationAngle"), n("High Rot Angle", "highRotationAngle"), n("Bnc H. Speed %", "horizontalBounceSpeed"),
      named("Bounce Count", "bounceCount", [[0, "None"], [-1, "Ignore wall physics"], [-2, "Expire on wall hit"]]),
      n("Flr Bnc V Spd %", "floorBounceVerticalSpeed"), n("Flr Bnc H Spd %", "floorBounceHorizontalSpeed"), named("Floor Bnc Count", "floorBounceCount", [[0, "None"]]),
      n("Proximity Radius", "proximityRadius"), named("Trigger Weight", "triggerWeight", [[0, "Any vehicle"]]),
      named("Trigger Mode", "triggerMode", [[0, "Enemies"], [1, "Friendlies"], [2, "Anyone"], [3, "Nobody"]]),
    ],
  },
  {
    id: "proj-timing", title: "Timing & Rotational", body: "fields", shown: is(ItemType.Projectile),
    fields: [
      n("Alive Time", "aliveTime"), named("Inactive Time", "inactiveTime", [[-1, "After first bounce"]]), n("Rot Start Time", "rotationalStartTime"),
      n("Rot End Time", "rotationalEndTime"), n("Rot Speed", "rotationalSpeed"), n("Rot Accel", "rotationalAcceleration"), n("Damage Mode", "damageMode"),
      named("Dmg Accessible", "damageAccessible", NO_YES),
    ],
  },
  {
    id: "proj-trail", title: "Trail & Explosion", body: "fields", shown: is(ItemType.Projectile),
    fields: [
      n("Trail Delay", "trailDelay"), named("Expl Recoil R", "explosionRecoilRadius", [[0, "No push"]]), n("Rcl Vehicle", "explosionRecoilVehicle"),
      n("Rcl Veh Vert", "explosionRecoilVehicleVertical"), n("Rcl Ignore Time", "explosionRecoilIgnoreTime"), n("Rcl Weapon", "explosionRecoilWeapon"),
      n("Rcl Wpn Dur", "explosionRecoilWeaponDuration"), named("Rcl Veh Abs", "explosionRecoilVehicleAbsolute", [[0, "Added"], [1, "Replaces"]]),
      named("Rcl Wpn Abs", "explosionRecoilWeaponAbsolute", [[0, "Added"], [1, "Replaces"]]), n("Rcl Dir %", "explosionRecoilDirectionPercent"),
      n("Screen Shake", "explosionScreenShakeAmount"),
    ],
  },
  { id: "proj-damage", title: "Damage Types", body: "damage", shown: is(ItemType.Projectile) },
  {
    id: "proj-anti", title: "Anti-Effects", body: "fields", shown: is(ItemType.Projectile),
    fields: [
      n("Radius", "antiEffectsRadius"), n("Recharge", "antiEffectsRecharge"), n("Fire", "antiEffectsFire"), n("Thrust", "antiEffectsThrust"),
      n("Rotate", "antiEffectsRotate"), n("Ball Pickup", "antiEffectsBallPickupDuration"), n("Ball Throw", "antiEffectsBallThrowDuration"),
      named("Prevent PB", "preventPointBlank", [[-1, "Use blast radius"], [0, "No check"]]),
    ],
  },
  {
    id: "proj-density", title: "Max Live & Misc", body: "fields", shown: is(ItemType.Projectile),
    fields: [
      named("Max Live Cat", "maxLiveCategoryCode", [[0, "This item"]]), named("Max Per Player", "maxLivePerPlayer", [[0, "Infinite"]]),
      named("Max Per Team", "maxLivePerTeam", [[0, "Infinite"]]), named("Max Per Level", "maxLivePerLevel", [[0, "Infinite"]]), item("Explode Item", "explodeItem"),
      n("Radar Mode", "projectileRadarMode"), n("Dmg Event R", "damageEventRadius"), named("Portal Gravity", "portalGravity", NO_YES), n("Vehicle Gravity", "vehicleGravity"),
    ],
  },
  { id: "weapon-test", title: "Weapon Test", body: "weapon-test", shown: is(ItemType.Projectile, ItemType.MultiUse) },
  { id: "multi-rewards", title: "Rewards", body: "fields", shown: is(ItemType.Multi), fields: [n("Cash", "cashReward"), n("Energy", "energyReward"), n("Health", "healthReward"), n("Repair", "repairReward"), n("Experience", "experienceReward")] },
  { id: "multi-slots", title: "Slots", body: "slots", shown: is(ItemType.Multi), fields: [named("Expand Radius", "expandRadius", [[0, "None"]])] },
  { id: "veh-maker", title: "Vehicle", body: "fields", shown: is(ItemType.VehicleMaker), fields: [{ label: "Vehicle ID", field: "vehicleID", type: { kind: "vehicle" } }] },
  { id: "multiuse-children", title: "Child Items", body: "children", shown: is(ItemType.MultiUse) },
  {
    id: "repair-settings", title: "Repair Settings", body: "fields", shown: is(ItemType.Repair),
    fields: [
      named("Type", "repairType", [[0, "Health"], [1, "Vehicle"], [2, "Energy"]]), n("Amount", "repairAmount"), n("Percent", "repairPercent"), n("Time", "repairTime"),
      named("Distance", "repairDistance", [[0, "Self only"]]), named("Kill Potential", "repairKillPotential", NO_YES), flag("Repair Self", "repairSelf"),
    ],
  },
  { id: "control-settings", title: "Control Settings", body: "fields", shown: is(ItemType.Control), fields: [n("Distance", "controlDistance"), n("Time", "controlTime")] },
  {
    id: "util-settings", title: "Utility Settings", body: "fields", shown: is(ItemType.Utility),
    fields: [n("Max Slotted", "maxSlotted"), named("Category Code", "maxSlottedCategoryCode", [[0, "Same item"]]), n("Extra Capacity", "extraCapacity"), n("Recharge Rate", "rechargeRate"), choice("Start Mode", "startMode", START_MODE_LABELS)],
  },
  {
    id: "util-stealth", title: "Stealth & Detection", body: "fields", shown: is(ItemType.Utility),
    fields: [
      named("Stealth Dist", "stealthDistance", [[0, "Always stealth"], [-1, "Never stealth"]]), named("Stealth Dis. Time", "stealthDistanceTime", [[0, "Never"]]),
      named("Cloak Dist", "cloakDistance", [[0, "Always cloaked"], [-1, "Never cloaked"]]), n("Cloak Dis. Time", "cloakDistanceTime"),
      named("Anti-Stealth Dist", "antiStealthDistance", [[0, "Never"], [-1, "Infinite"]]), named("Anti-Cloak Dist", "antiCloakDistance", [[0, "Never"], [-1, "Infinite"]]),
      named("Anti-Warp Dist", "antiWarpDistance", [[0, "Never"], [-1, "Infinite"]]),
    ],
  },
  { id: "util-armor", title: "Armor Modifiers", body: "armor", shown: is(ItemType.Utility) },
  {
    id: "util-vehicle", title: "Vehicle Modifiers", body: "fields", shown: is(ItemType.Utility),
    fields: [n("Top Speed %", "vehicleTopSpeed"), n("Hyper Top Speed %", "vehicleHyperTopSpeed"), n("Thrust %", "vehicleThrust"), n("Rotate %", "vehicleRotate"), n("Strafe Thrust Adj.", "strafeThrust"), n("Fwd Thrust Adj.", "forwardThrust"), n("Rev. Thrust Adj.", "reverseThrust")],
  },
  {
    id: "util-los", title: "LOS & Movement", body: "fields", shown: is(ItemType.Utility),
    fields: [
      named("LOS Distance", "losDistance", [[-1, "Use default"]]), named("LOS Angle", "losAngle", [[-1, "Use default"]]),
      named("LOS X-Ray", "losXray", [[-1, "Use default"], [0, "No xray"], [1, "Xray"]]), n("LOS Dist %", "losDistancePercent"), n("LOS Angle %", "losAnglePercent"),
      n("Combat Awareness", "combatAwareness"), n("Radar Prize Dist.", "radarPrizeDistance"), n("Normal Weight", "normalWeight"), n("Stop Weight Adj.", "stopWeight"),
      n("Soccer Catch Radius", "soccerCatchRadius"), n("Soccer Throw Timer", "soccerThrowTimer"),
    ],
  },
  { id: "item-maker", title: "Item Maker", body: "fields", shown: is(ItemType.ItemMaker), fields: [item("Item", "itemMakerItemID"), n("Quantity", "itemMakerQuantity")] },
  { id: "upgrades", title: "Upgrades", body: "upgrades", shown: is(ItemType.Upgrade) },
  { id: "skills", title: "Skills", body: "skills", shown: is(ItemType.Skill) },
  {
    id: "warp-settings", title: "Warp Settings", body: "fields", shown: is(ItemType.Warp),
    fields: [
      choice("Mode", "warpMode", WARP_MODE_LABELS), named("Group", "warpGroup", [[-1, "All groups"]]), named("Area Effect Radius", "warpAreaEffectRadius", [[0, "Target only"]]),
      n("Accuracy Radius", "warpAccuracyRadius"), n("Portal Time", "warpPortalTime"), flag("Allow Ball", "warpAllowSummonBall"), flag("Allow Flag", "warpAllowSummonFlag"),
    ],
  },
  { id: "nested", title: "Nested Reference", body: "fields", shown: is(ItemType.Nested), fields: [n("ID", "id"), n("Version", "version"), item("Item", "nestedItemID"), text("Name", "name"), text("Item File Name", "location")] },
];

/** Width choices of a section, out of 12 columns. */
export const SECTION_WIDTHS: readonly (readonly [symbol: string, title: string, span: number])[] = [
  ["¼", "Quarter", 3],
  ["⅓", "Third", 4],
  ["½", "Half", 6],
  ["■", "Full", 12],
];

const weaponOnly = isWeaponKind;
const kindIs = (...kinds: number[]) => (k: number) => kinds.includes(k);

/** The item's graphic fields by kind: label, field. */
const GRAPHIC_FIELDS: readonly (readonly [string, string, (k: number) => boolean])[] = [
  ["Icon", "iconGraphic", all],
  ["Prefire", "prefireGraphic", weaponOnly],
  ["Fire", "fireGraphic", kindIs(ItemType.Projectile)],
  ["Projectile", "projectileGraphic", kindIs(ItemType.Projectile)],
  ["Shadow", "shadowGraphic", kindIs(ItemType.Projectile)],
  ["Trail", "trailGraphic", kindIs(ItemType.Projectile)],
  ["Explosion", "explosionGraphic", kindIs(ItemType.Projectile)],
  ["Repair", "repairGraphic", kindIs(ItemType.Repair)],
  ["Effect", "effectGraphic", kindIs(ItemType.Control)],
  ["Warp", "warpGraphic", kindIs(ItemType.Warp)],
];

const SOUND_FIELDS: readonly (readonly [string, string, (k: number) => boolean])[] = [
  ["Prefire", "prefireSound", weaponOnly],
  ["Firing", "firingSound", kindIs(ItemType.Projectile, ItemType.MultiUse, ItemType.Control)],
  ["Explosion", "explosionSound", kindIs(ItemType.Projectile)],
  ["Bounce", "bounceSound", kindIs(ItemType.Projectile)],
  ["Repair", "repairSound", kindIs(ItemType.Repair)],
  ["Warp", "warpSound", kindIs(ItemType.Warp)],
  ["Activate", "activateSound", kindIs(ItemType.Utility)],
];

export const graphicFieldsOf = (kind: number) => GRAPHIC_FIELDS.filter(([, , shown]) => shown(kind)).map(([label, field]) => [label, field] as const);
export const soundFieldsOf = (kind: number) => SOUND_FIELDS.filter(([, , shown]) => shown(kind)).map(([label, field]) => [label, field] as const);

/** The sections an item shows, in layout order; with the weapon-test playground open only its own. */
export function visibleSections<S extends { id: string }>(layout: readonly S[], kind: number, playgroundOpen: boolean): { section: S; def: ItemSectionDef }[] {
  const byId = new Map(ITEM_SECTIONS.map((def) => [def.id, def]));
  return layout.flatMap((section) => {
    const def = byId.get(section.id);
    if (!def || !def.shown(kind)) return [];
    if (playgroundOpen && def.id !== "weapon-test") return [];
    return [{ section, def }];
  });
}

/** Damage is stored in thousandths and typed in whole units: 1.0 is one unit. */
export const damageShown = (stored: number) => Math.round(stored / 1000);
export const damageStored = (typed: number) => Math.round(typed * 1000);

/** Upgrade pairs after the last one in use are dimmed. */
export function lastUsedPair(pairs: readonly { inputItemID?: unknown; outputItemID?: unknown }[]): number {
  for (let i = pairs.length - 1; i >= 0; i--) if (Number(pairs[i]?.inputItemID) || Number(pairs[i]?.outputItemID)) return i;
  return -1;
}
