// The vehicle editor's sections as data: which kinds show them and the fields they edit.
import { VehicleType } from "../../formats/veh";

export type OptionList = readonly (readonly [number, string])[];

export const OPTIONS = {
  collisions: [[0, "Enemy Collisions Only"], [1, "No Collisions"], [2, "Always Collide"]],
  getIn: [[0, "Menu"], [1, "First Available"]],
  health: [[0, "Never"], [1, "Always"], [2, "Team-mates"]],
  yesNo: [[0, "No"], [1, "Yes"]],
  carMode: [[0, "0 - Simple Car"], [1, "1 - Jetpack"], [2, "2 - Buggy"], [3, "3 - Tank"], [4, "4 - Hoverboard"], [5, "5 - Man"]],
  xray: [[0, "Default (cfg)"], [1, "No XRay"], [2, "Yes XRay"]],
  team: [[0, "Player"], [1, "Team"]],
  queue: [[0, "Must have already"], [1, "Queue til available"]],
} as const satisfies Record<string, OptionList>;

export type FieldKind =
  | { kind: "number" }
  | { kind: "weight" }
  | { kind: "percent" }
  | { kind: "colour" }
  | { kind: "choice"; options: OptionList }
  /** A number that shows a name for some values while not focused. */
  | { kind: "named"; names: OptionList }
  | { kind: "toggle" }
  | { kind: "item" }
  | { kind: "vehicle" }
  | { kind: "text" }
  | { kind: "textarea" }
  | { kind: "logic" };

export interface FieldDef {
  label: string;
  field: string;
  type: FieldKind;
}

const n = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "number" } });
const w = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "weight" } });
const pct = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "percent" } });
const col = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "colour" } });
const ch = (label: string, field: string, options: OptionList): FieldDef => ({ label, field, type: { kind: "choice", options } });
const yn = (label: string, field: string) => ch(label, field, OPTIONS.yesNo);
const tg = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "toggle" } });
const it = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "item" } });
const vh = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "vehicle" } });
const tx = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "text" } });
const lg = (label: string, field: string): FieldDef => ({ label, field, type: { kind: "logic" } });

export type SectionBody = "fields" | "armor" | "events" | "held" | "soccer" | "ticks" | "terrain" | "products" | "graphics";

export interface SectionDef {
  id: string;
  title: string;
  body: SectionBody;
  fields?: FieldDef[];
  /** Graphic and sound fields of a "graphics" section. */
  graphics?: [label: string, field: string][];
  sounds?: [label: string, field: string][];
}

const COMMON: SectionDef[] = [
  {
    id: "general", title: "General", body: "fields",
    fields: [
      n("ID", "id"), tx("Name", "name"), n("Hitpoints", "hitpoints"), w("Weight", "weight"), n("ClassId", "classId"),
      { label: "Description", field: "description", type: { kind: "textarea" } }, lg("Skill Logic", "skillLogic"),
      it("Pickup Item", "pickupItemId"), it("Drop Item", "dropItemId"), n("x", "dropItemQuantity"), it("Explode Item", "explodeItemId"),
      vh("FlagCarryRoll", "flagCarryRollVehicleItem"), vh("FlagCarryArmor", "flagCarryArmorVehicleItem"),
    ],
  },
  {
    id: "energy", title: "Energy & Resources", body: "fields",
    fields: [n("EnergyMax", "energyMax"), n("EnergyRate", "energyRate"), n("EnergyMin", "energyMin"), n("EnergyCostPerTick", "energyCostPerTick"), w("NormalWeight", "normalWeight"), w("StopWeight", "stopWeight")],
  },
  {
    id: "physics", title: "Physics & Dimensions", body: "fields",
    fields: [
      n("BarrelLen", "barrelLength"), n("FireHeight", "fireHeight"), n("PhysRadius", "physicalRadius"), n("TrigRadius", "triggerRadius"),
      n("LowZ", "lowZ"), n("HighZ", "highZ"), n("VisualHeight", "visualHeight"), ch("DisplayHealth", "displayHealth", OPTIONS.health),
      ch("VehPhysOwned", "vehiclePhysicsOwned", OPTIONS.collisions), ch("VehPhysUnowned", "vehiclePhysicsUnowned", OPTIONS.collisions),
      ch("WpnPhysOwned", "weaponPhysicsOwned", OPTIONS.collisions), ch("WpnPhysUnowned", "weaponPhysicsUnowned", OPTIONS.collisions),
      tg("Controllable", "isControllable"), tg("Warpable", "isWarpable"),
    ],
  },
  {
    id: "radar", title: "Radar & Display", body: "fields",
    fields: [
      n("RadarPrize", "radarPrize"), ch("GetInMode", "vehicleGetInMode", OPTIONS.getIn), yn("FriendlyRadar", "displayOnFriendlyRadar"),
      yn("EnemyRadar", "displayOnEnemyRadar"), col("FriendlyColor", "friendlyRadarColor"), col("EnemyColor", "enemyRadarColor"),
    ],
  },
  { id: "armor", title: "Armor", body: "armor" },
  { id: "events", title: "Event Strings", body: "events" },
  {
    id: "los", title: "Line of Sight", body: "fields",
    fields: [n("LosDistance", "losDistance"), n("LosAngle", "losAngle"), ch("LosXRay", "losXRay", OPTIONS.xray), n("CombatAwareness", "combatAwarenessTime"), yn("SiblingKills", "siblingKillsShared"), n("RelativeId", "relativeId")],
  },
  { id: "held", title: "Held Categories", body: "held" },
  { id: "soccer", title: "Soccer / Ball", body: "soccer" },
];

const TICKS: SectionDef = { id: "ticks", title: "Tickmarks", body: "ticks" };

const BY_KIND: Record<number, SectionDef[]> = {
  [VehicleType.Car]: [
    {
      id: "car", title: "Car Settings", body: "fields",
      fields: [
        pct("BouncePercent", "bouncePercent"), ch("Mode", "mode", OPTIONS.carMode), n("RemoveDead", "removeDeadTimer"), n("RemoveUnoccupied", "removeUnoccupiedTimer"),
        n("RemoveGlobal", "removeGlobalTimer"), n("HyperEnergy", "hyperEnergyCost"), n("Gravity", "gravityAcceleration"), pct("FloorBounce", "floorBouncePercent"),
        n("ThrustX", "thrustOffsetX"), n("ThrustY", "thrustOffsetY"), n("ThrustH", "thrustHeight"), n("ThrustSpeed", "thrustEffectSpeed"),
        n("SmokeCount", "smokeCount"), n("SmokeDelta", "smokeDelta"), yn("ThrustFlying", "thrustWhileFlying"), yn("RotateFlying", "rotateWhileFlying"),
        yn("PortalGravity", "portalGravity"), pct("CatchLip", "catchLipPercent"), n("ThrustDelay", "thrustDelay"), n("ThrustOffDly", "thrustOffsetDelay"),
      ],
    },
    { id: "terrain", title: "Terrain Speeds", body: "terrain" },
    {
      id: "car-graphics", title: "Graphics & Sounds", body: "graphics",
      graphics: [["Roll", "spriteRoll"], ["Empty", "spriteEmpty"], ["Broken", "spriteBroken"], ["Thrust", "spriteThrust"], ["Smoke", "spriteSmoke"], ["Stopped", "spriteStopped"], ["Shadow", "spriteShadow"]],
      sounds: [["Idle", "soundIdle"], ["Thrust", "soundThrust"], ["Rotate", "soundRotate"], ["Death", "soundDeath"]],
    },
    TICKS,
  ],
  [VehicleType.Dependent]: [
    {
      id: "dependent", title: "Dependent: Child Settings", body: "fields",
      fields: [
        n("RotateLeft", "childRotateLeft"), n("RotateRight", "childRotateRight"), yn("ParentRelRot", "childParentRelativeRotation"),
        n("AngleStart", "childAngleStart"), n("AngleLength", "childAngleLength"), n("SortAdjust", "childSortAdjust"),
        n("DeltaX", "childCenterDeltaX"), n("DeltaY", "childCenterDeltaY"), n("DeltaZ", "childCenterDeltaZ"),
        yn("DisableParentDead", "childDisableWhenParentDead"), yn("DisableParentEmpty", "childDisableWhenParentEmpty"),
        n("ElevLowAngle", "childElevationLowAngle"), n("ElevHighAngle", "childElevationHighAngle"), n("ElevSpeed", "childElevationSpeed"),
        n("Unknown700", "unknown700"), n("Unknown702", "unknown702"), tx("Unknown6D0", "unknown6D0"), tx("Unknown6E8", "unknown6E8"),
      ],
    },
    { id: "dependent-graphics", title: "Graphics & Sounds", body: "graphics", graphics: [["Occupied", "spriteOccupied"], ["Empty", "spriteEmpty"], ["Broken", "spriteBroken"]], sounds: [["Rotate", "soundRotate"]] },
    TICKS,
  ],
  [VehicleType.Spectator]: [TICKS],
  [VehicleType.Computer]: [
    {
      id: "turret", title: "Turret Settings", body: "fields",
      fields: [
        n("RotateSpeed", "rotateSpeed"), n("AngleStart", "angleStart"), n("AngleLength", "angleLength"), n("TrackTime", "trackingTime"),
        n("TrackRadius", "trackingRadius"), n("TrackWtLow", "trackingWeightLow"), n("TrackWtHigh", "trackingWeightHigh"), n("FireRadius", "fireRadius"),
        n("RepairRate", "repairRate"), n("HpToOperate", "hitpointsRequiredToOperate"), n("RemoveGlobal", "removeGlobalTimer"), n("RandomAim", "randomizeAim"),
        yn("ObeyLos", "obeyLos"), n("CompEnergyMax", "computerEnergyMax"), n("CompEnergyRate", "computerEnergyRate"), yn("Destroyable", "destroyable"),
        n("TurretZAdj", "spriteTurretZAdjust"),
      ],
    },
    {
      id: "density", title: "Density & Frequency", body: "fields",
      fields: [
        n("DensRadius", "densityRadius"), n("DensMaxType", "densityMaxType"), n("DensMaxActive", "densityMaxActive"), n("DensMaxInact", "densityMaxInactive"),
        n("MaxTypeByPlr", "maxTypeByPlayerRegardlessOfTeam"), n("FreqMaxType", "frequencyMaxType"), n("FreqMaxActive", "frequencyMaxActive"),
        n("FreqMaxInact", "frequencyMaxInactive"), n("FDensMaxType", "frequencyDensityMaxType"), n("FDensMaxAct", "frequencyDensityMaxActive"),
        n("FDensMaxInact", "frequencyDensityMaxInactive"),
      ],
    },
    {
      id: "chained", title: "Chained Turrets", body: "fields",
      fields: [
        yn("ChainReqBuild", "chainedTurretRequiredForBuilding"), yn("ChainReqOp", "chainedTurretRequiredForOperation"), n("ChainId", "chainedTurretId"),
        n("ChainRadius", "chainedTurretRadius"), n("NumChainReq", "numChainedTurretsRequired"), lg("LogicTakeOwnership", "logicTakeOwnership"),
        lg("LogicStealOwnership", "logicStealOwnership"),
      ],
    },
    { id: "products", title: "Build Products", body: "products" },
    { id: "computer-graphics", title: "Graphics", body: "graphics", graphics: [["Base", "spriteBase"], ["Turret", "spriteTurret"]] },
    TICKS,
  ],
  [VehicleType.Nested]: [{ id: "nested", title: "Nested: Settings", body: "fields", fields: [tx("unknown5C8", "unknown5C8")] }, TICKS],
};

export const sectionsFor = (kind: number): SectionDef[] => [...COMMON, ...(BY_KIND[kind] ?? [])];

export const PRODUCT_FIELDS: FieldDef[] = [
  tx("Title", "title"), n("Create", "productToCreate"), n("Qty", "quantity"), ch("Team", "team", OPTIONS.team), n("Time", "time"), n("Cost", "cost"),
  it("PlrItemId", "playerItemNeededId"), n("PlrItemQty", "playerItemNeededQuantity"), it("TmItemId", "teamItemNeededId"), n("TmItemQty", "teamItemNeededQuantity"),
  ch("TmQueueReq", "teamQueueRequest", OPTIONS.queue), yn("Confirm", "confirm"), lg("SkillLogic", "skillLogic"), lg("TeamBldLogic", "teamBuildingLogic"),
];

export const TICK_FIELDS: FieldDef[] = [n("TickDist", "tickDistance"), n("TickFreq", "tickFrequency"), n("Speed", "speed"), col("Color", "color")];

export const TERRAIN_COLUMNS: [label: string, field: string][] = [
  ["Roll Allowed", "rollAllowed"], ["Roll Friction", "rollFriction"], ["Roll Thrust", "rollThrust"], ["Roll Rotate", "rollRotate"],
  ["Roll Top Speed", "rollTopSpeed"], ["Strafe Thrust", "strafeThrust"], ["Hyper Top Speed", "hyperTopSpeed"], ["Hyper Thrust", "hyperThrust"],
  ["Back Thrust", "backwardThrust"], ["Back Hyper", "backwardHyperThrust"],
];

export const ARMOUR_ROWS = ["Kinetic", "Explosive", "Electronic", "Psionic", "Bypass", "Drain"] as const;
export const ARMOUR_COLUMNS: [head1: string, head2: string, field: string][] = [
  ["Self", "Ign", "selfIgnore"], ["Pass", "Ign", "passIgnore"], ["Self", "Red%", "selfReduction"], ["Pass", "Dmg%", "pass"],
];

export const KIND_ORDER = [VehicleType.Car, VehicleType.Dependent, VehicleType.Spectator, VehicleType.Computer, VehicleType.Nested] as const;
