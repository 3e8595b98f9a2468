// The object editor's layout: for each kind, its groups of fields in order, with their labels,
// the type-data keys they edit, their help texts and their kinds of input.
import { LioType } from "../formats/lio";

export type FieldInput =
  | { k: "num"; key: string; label: string; help?: string; step?: number; min?: number }
  | { k: "yesNo"; key: string; label: string }
  | { k: "choice"; key: string; label: string; options: [number, string][] }
  | { k: "text"; key: string; label: string }
  | { k: "logic"; key: string; label: string }
  | { k: "checks"; key: string; label: string; labels: string[]; single?: boolean }
  | { k: "hideId"; key: string; label: string }
  | { k: "inactiveFrame"; key: string; label: string };

export interface FieldGroup {
  title: string;
  fields: FieldInput[];
}

export interface KindLayout {
  groups: FieldGroup[];
  graphics: [key: string, title: string][];
  sounds: [key: string, title: string][];
  /** Sounds kept as three loose fields (name, id, simultaneous) instead of one record. */
  looseSound?: { title: string; prefix: string };
}

const n = (key: string, label: string, help?: string): FieldInput => ({ k: "num", key, label, help });
const group = (title: string, ...fields: FieldInput[]): FieldGroup => ({ title, fields });
const yesNo = (key: string, label: string): FieldInput => ({ k: "yesNo", key, label });
const logic: FieldInput = { k: "logic", key: "skillLogic", label: "Skill Logic" };

export const WARP_MODES: [number, string][] = [[0, "Anybody"], [1, "Unassigned"], [2, "Specific Team"], [3, "Team Multiple"], [4, "Session Multiple"]];
export const FLAG_VISIBILITY: [number, string][] = [[0, "Never"], [1, "Actual"], [2, "Actual + Radar"], [3, "Actual + Radar + Map"]];
export const TEXT_COLOURS: [number, string, string][] = [
  [0, "Gray", "#808080"], [1, "Red", "#ff0000"], [2, "Green", "#00ff00"], [3, "Blue", "#0000ff"], [4, "Yellow", "#ffff00"],
  [5, "Purple", "#800080"], [6, "Cyan", "#00ffff"], [7, "Dark Gray", "#404040"], [8, "Dark Red", "#800000"],
  [9, "Dark Green", "#008000"], [10, "Dark Blue", "#000080"], [11, "Dark Yellow", "#808000"], [12, "Dark Purple", "#400040"],
  [13, "Dark Cyan", "#008080"], [14, "Black", "#000000"],
];
const ZERO_ONE = "0 = no, 1 = yes";
const specials = (title: string, p: "owner" | "nonOwner") =>
  group(title, n(`${p}Radius`, "Radius", "Radius of influence (-1 = carrier only)"), n(`${p}HealRate`, "Heal Rate"), n(`${p}EnergyRate`, "Energy Rate"), n(`${p}RepairRate`, "Repair Rate"), n(`${p}ShieldPercent`, "Shield Percent"));
const vis = (key: string, label: string): FieldInput => ({ k: "choice", key, label, options: FLAG_VISIBILITY });

export const KIND_LAYOUTS: Record<number, KindLayout> = {
  [LioType.Door]: {
    groups: [
      group("", n("relativePhysicsTileX", "Rel. Physics Tile X", "Physics-rect tile offset X from the door's tile position"), n("relativePhysicsTileY", "Rel. Physics Tile Y", "Physics-rect tile offset Y from the door's tile position")),
      group("Physics Open Size", n("physicsWidth", "Physics Width", "Physics-rect width in tiles"), n("physicsHeight", "Physics Height", "Physics-rect height in tiles")),
      group("Control", n("linkedDoorId", "Linked Door ID", "ID of another door this one is linked to (0 = none)"), n("inverseState", "Inverse State", "Invert physics: open command makes tiles solid (RE InverseState)"), n("openOdds", "Open Odds", "Probability of being open (0-1000, 1000 = always)")),
    ],
    graphics: [["graphic", "Door Graphic"]],
    sounds: [["openSound", "Open"], ["closeSound", "Close"]],
  },
  [LioType.Switch]: {
    groups: [
      group("", n("switchState", "Switch State")),
      group("Requirements", n("switchDelay", "Switch Delay"), n("ammoId", "Ammo ID"), n("useAmmoAmount", "Use Ammo Amount"), n("useEnergyAmount", "Use Energy Amount")),
      group("Behavior", n("frequency", "Frequency"), n("autoCloseDelay", "Auto Close Delay")),
      group("Overrides", yesNo("ammoOverridesLogic", "Ammo > Logic"), yesNo("ammoOverridesFrequency", "Ammo > Freq"), yesNo("frequencyOverridesAmmo", "Freq > Ammo"), yesNo("frequencyOverridesLogic", "Freq > Logic"), yesNo("logicOverridesAmmo", "Logic > Ammo"), yesNo("logicOverridesFrequency", "Logic > Freq")),
      group("Skill Logic", { k: "text", key: "skillLogic", label: "Skill Logic" }),
    ],
    graphics: [["switchGraphic", "Graphic"]],
    sounds: [],
    looseSound: { title: "Sound", prefix: "switchSound" },
  },
  [LioType.Flag]: {
    groups: [
      group("", n("oddsOfAppearance", "Odds Of Appearance", "Spawn probability (0-1000)"), n("minPlayerCount", "Min Player Count"), n("maxPlayerCount", "Max Player Count")),
      group("Flag Behavior", n("flagCarriable", "Flag Carriable", ZERO_ONE), n("flagOwnedWhenCarried", "Owned When Carried", ZERO_ONE), n("flagOwnedWhenDropped", "Owned When Dropped", ZERO_ONE), n("dropDelay", "Drop Delay"), n("dropDelayReset", "Drop Delay Reset"), n("dropRadius", "Drop Radius"), n("transferMode", "Transfer Mode"), n("pickupDelay", "Pickup Delay"), n("flagGraphicRow", "Flag Graphic Row"), n("turretGroupId", "Turret Group Id"), n("flagRelativeId", "Flag Relative Id")),
      group("Periodic Rewards", n("periodicPoints", "Points"), n("periodicExperience", "Experience"), n("periodicCash", "Cash")),
      group("Player Flag Visibility", vis("playerVisFriendly", "Friendly"), vis("playerVisEnemy", "Enemy"), vis("playerVisUnowned", "Unowned")),
      group("Spectator Flag Visibility", vis("spectatorVisOwned", "Owned"), vis("spectatorVisUnowned", "Unowned")),
      group("Skill Logic", logic),
      specials("Owner Specials", "owner"),
      specials("Non-Owner Specials", "nonOwner"),
      group("Line of Sight", { k: "checks", key: "los", label: "", labels: ["Friendly", "Enemy", "Unowned"], single: true }),
      group("Terrain Settings", { k: "checks", key: "terrain", label: "Switch operable on terrain type", labels: Array.from({ length: 16 }, (_, i) => `T${i}`) }),
    ],
    graphics: [["graphic", "Flag Graphic"]],
    sounds: [["captureSound", "Capture"], ["dropSound", "Drop"]],
  },
  [LioType.WarpField]: {
    groups: [
      group("Player Limits", n("minPlayerCount", "Min Player Count"), n("maxPlayerCount", "Max Player Count"), n("minPlayersInArea", "Min Players in Area"), n("maxPlayersInArea", "Max Players in Area")),
      group("Warp", n("warpGroup", "Warp Group"), n("warpModeParameter", "Warp Mode Parameter"), { k: "choice", key: "warpMode", label: "Warp Mode", options: WARP_MODES }),
      group("Skill Logic", logic),
    ],
    graphics: [],
    sounds: [],
  },
  [LioType.Hide]: {
    groups: [
      group("Spawn Timing", n("initialCount", "Initial Count"), n("attemptDelay", "Attempt Delay"), n("succeedDelay", "Succeed Delay"), n("probability", "Probability")),
      group("Distance / Players", n("minPlayers", "Min Players"), n("maxPlayers", "Max Players"), n("minPlayerDistance", "Min Player Distance"), n("maxPlayerDistance", "Max Player Distance")),
      group("Limits", n("maxTypeInArea", "Max Type in Area"), n("maxTypeInLevel", "Max Type in Level"), n("hideRelativeId", "Relative ID"), n("assignFrequency", "Assign Frequency")),
      group("Item / Vehicle", { k: "hideId", key: "hideId", label: "Item / Vehicle" }, n("hideQuantity", "Quantity"), n("hideTurretGroup", "Turret Group")),
      group("Turret / RTS", n("rtsStateNumber", "RTS State"), n("turretSwitchedFrequency", "Switched Frequency"), n("turretInverseState", "Inverse State"), n("clumpRadius", "Clump Radius"), n("clumpQuantity", "Clump Quantity"), { k: "text", key: "hideAnnounce", label: "Announce Message" }),
    ],
    graphics: [],
    sounds: [],
  },
  [LioType.Portal]: {
    groups: [
      group("", n("frequency", "Frequency"), n("damageIgnoreTime", "Damage Ignore Time"), n("reuseDelay", "Reuse Delay"), n("destinationWarpGroup", "Dest Warp Group"), n("gravity", "Gravity")),
      group("Skill Logic", logic),
    ],
    graphics: [["portalGraphic", "Portal Graphic"], ["radarGraphic", "Radar Graphic"]],
    sounds: [],
    looseSound: { title: "Portal Sound", prefix: "portalSound" },
  },
  [LioType.Sound]: {
    groups: [
      group("Trigger", n("frequency", "Frequency"), n("playOdds", "Play Odds"), n("triggerDelay", "Trigger Delay", "Time after triggering before it will trigger again. -1 = looping sound (ignores playOdds). Will not play until previous instance finishes."), n("triggerOnEntry", "Trigger On Entry", "Whether this LIO item only triggers on entry into the region. 0 = no (continuous triggering), 1 = yes")),
      group("Audio", n("soundVolume", "Sound Volume", "How loud the sound is played. 1 = play spatially in 3D, 0 = full loudness, negative = volume levels"), { k: "inactiveFrame", key: "inactiveFrame", label: "Inactive Frame" }),
      group("Player Limits", n("minPlayerCount", "Min Player Count"), n("maxPlayerCount", "Max Player Count")),
    ],
    graphics: [["graphic", "Visual Effect"]],
    sounds: [],
    looseSound: { title: "Sound File", prefix: "sound" },
  },
  [LioType.Text]: { groups: [group("Display", n("frequency", "Frequency"), { k: "text", key: "text", label: "Text Content" })], graphics: [], sounds: [] },
  [LioType.Parallax]: { groups: [group("Scroll Speed", n("scrollSpeedX", "X Speed"), n("scrollSpeedY", "Y Speed"))], graphics: [], sounds: [] },
  [LioType.Nested]: { groups: [group("", { k: "text", key: "nestedFile", label: "Nested LIO File" })], graphics: [], sounds: [] },
};

/** Property tabs of a kind: "General", the kind's own (not for Text), "Sounds" for doors and portals. */
export function propertyTabs(type: number, displayName: string): string[] {
  const tabs = ["General"];
  if (type !== LioType.Text) tabs.push(displayName);
  if (type === LioType.Door || type === LioType.Portal) tabs.push("Sounds");
  return tabs;
}

export const layoutSize = (width: number) => (width < 400 ? "small" : width < 700 ? "medium" : "large");

/** A sound slot as the editor sees it; a missing one is "None". */
export function soundOf(value: unknown): { blobName: string; blobId: string; simultaneous: number; unknown: number } {
  const v = (value ?? {}) as Record<string, unknown>;
  if (typeof v.blobName !== "string") return { blobName: "None", blobId: "None", simultaneous: 0, unknown: 0 };
  return { blobName: v.blobName, blobId: String(v.blobId ?? "None"), simultaneous: Number(v.simultaneous) || 0, unknown: Number(v.unknown) || 0 };
}

export interface HideChoice {
  value: number;
  label: string;
}

/** "I " + item names (their ids) and "V " + names of car, computer and nested vehicles (minus their ids), sorted. */
export function hideChoices(items: readonly { id: number; name: string }[], vehicles: readonly { id: number; name: string; type: number }[], vehicleTypes: ReadonlySet<number>): HideChoice[] {
  const list = [
    ...items.map((i) => ({ value: i.id, label: `I ${i.name}` })),
    ...vehicles.filter((v) => vehicleTypes.has(v.type)).map((v) => ({ value: -v.id, label: `V ${v.name}` })),
  ].sort((a, b) => a.label.localeCompare(b.label));
  return [{ value: 0, label: "(none)" }, ...list];
}

export function hideChoiceLabel(value: number, choices: readonly HideChoice[]): string {
  return choices.find((c) => c.value === value)?.label ?? (value < 0 ? `V #${-value}` : `I #${value}`);
}
