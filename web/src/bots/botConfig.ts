// Building one bot's configuration from the worker's start spec and its seat: which brain the
// preset gives the seat, its offense/defense roster slot, the round host's commands and how its
// class is chosen.
import type { BotSeat, TripleThreatOptions } from "./botHost";
import { personalityForSeat, personalitySummary, type Personality } from "./personality";

export interface StartSpec {
  addr: string;
  serverXmlPath: string;
  preset: string;
  bots: BotSeat[];
  staggerMs: number;
  loginHoldMs: number;
  arena: string;
  sayThoughts: boolean;
  rosterSize: number;
  tripleThreat: TripleThreatOptions | null;
  hostSeat: number;
}

/** The brain a seat runs, by name and options; the brains themselves are made from this. */
export interface BrainChoice {
  kind: "arbiter" | "target-directed";
  name: string;
  targets: "objective" | "hunt" | "offense" | "defense";
  options: Record<string, unknown>;
}

export type RosterRole = "support" | "rotator" | "anchor";
export type RosterSide = "defense" | "offense";

export interface RosterSlot {
  className: string;
  role: RosterRole;
  summoner: boolean;
  side: RosterSide | null;
}

export interface OvdConfig {
  role: RosterRole;
  summoner: boolean;
  adaptive: true;
  mirror: boolean;
}

export interface BotConfig {
  id: string;
  alias: string;
  proxyUrl: "native-udp";
  addr: string;
  bindAddr: string;
  ticket: "";
  arena: string;
  brain: BrainChoice;
  persona: string | null;
  personality: Personality | null;
  ovd: OvdConfig | null;
  ovdBrains: { offense: BrainChoice; defense: BrainChoice } | null;
  compCoord: boolean;
  serverCommands: string[] | null;
  controlHz: 10;
  autoSpawn: true;
  skill: string | null;
  dynamicSkill: boolean;
  classComp: "usl-meta" | null;
  randomBuilds: boolean;
  botIndex: number;
  globalSeat: number;
  rosterSize: number;
  maxHealth: 0;
  maxEnergy: 0;
  serverPath: string;
  sayThoughts: boolean;
}

export interface ConfigContext {
  /** The zone's class names; throws when the zone cannot be read. */
  classNames?: () => string[];
  log: (level: "info" | "warn" | "error", text: string) => void;
}

const AIM_SKILLS = [0.55, 0.7, 0.8, 0.9, 1];
export const aimSkillOf = (seat: number) => AIM_SKILLS[((seat % 5) + 5) % 5];

const slot = (className: string, role: RosterRole, side: RosterSide | null, summoner = false): RosterSlot => ({ className, role, summoner, side });

const SMALL_ROSTER: readonly RosterSlot[] = [
  slot("Field Medic", "support", null),
  slot("Squad Leader", "support", null, true),
  slot("Combat Engineer", "support", null),
  slot("Heavy Weapons", "support", null),
  slot("Heavy Weapons", "support", null),
  ...Array.from({ length: 5 }, () => slot("Morvask", "rotator", null)),
];

const MIRRORED_ROSTER: readonly RosterSlot[] = [
  slot("Field Medic", "anchor", "defense"),
  slot("Combat Engineer", "support", "defense"),
  slot("Heavy Weapons", "support", "defense"),
  slot("Morvask", "rotator", "defense"),
  slot("Morvask", "rotator", "defense"),
  slot("Squad Leader", "anchor", "offense", true),
  slot("Heavy Weapons", "support", "offense"),
  slot("Morvask", "rotator", "offense"),
  slot("Morvask", "rotator", "offense"),
  slot("Morvask", "rotator", "offense"),
].flatMap((entry) => [entry, entry]);

/** The seat's offense/defense slot: a roster above 10 mirrors both sides with each entry twice in a row. */
export function rosterSlotOf(rosterSize: number, seat: number): RosterSlot {
  const slots = rosterSize > 10 ? MIRRORED_ROSTER : SMALL_ROSTER;
  return slots[seat % slots.length];
}

/** The round host's commands: "*auth <password>" when one is set, then the arena command. */
export function roundFormatCommands(options: TripleThreatOptions): string[] {
  const mode = options.mode ?? "bo3";
  let command = `*ac ${mode}`;
  if (options.scramble) command += " s";
  if (mode === "random" && (options.rounds ?? 0) > 0) command += ` ${options.rounds}`;
  const password = options.authPassword?.trim() ?? "";
  return password ? [`*auth ${password}`, command] : [command];
}

function presetBrain(preset: string, seat: number): BrainChoice {
  const aimSkill = aimSkillOf(seat);
  switch (preset) {
    case "arbiter-chaos":
      return { kind: "arbiter", name: "arbiter", targets: "objective", options: { aimSkill } };
    case "hunt":
      return { kind: "target-directed", name: "hunt", targets: "hunt", options: { useWarps: true, attacker: true, engageRange: 900 } };
    case "usl":
      return {
        kind: "target-directed",
        name: "usl",
        targets: "hunt",
        options: { useWarps: true, attacker: true, engageRange: 900, tacticalWeaponSwitch: true, laneNavigation: true, groupPush: true, squads: 2 },
      };
    case "triple-threat":
      return {
        kind: "target-directed",
        name: "tt",
        targets: "hunt",
        options: { useWarps: false, attacker: true, engageRange: 700, tacticalWeaponSwitch: true, groupPush: true, squads: 1 },
      };
    case "ovd":
      return { kind: "target-directed", name: "idle", targets: "offense", options: { aimSkill } };
    default:
      throw `unknown bot preset "${preset}"`;
  }
}

/** The two side brains of a roster seat; both know the seat's class (its weapon role) and whether both sides defend rooms. */
function ovdSideBrains(slotOfSeat: RosterSlot, seat: number, mirror: boolean): { offense: BrainChoice; defense: BrainChoice } {
  const name = slotOfSeat.className;
  const shared = { aimSkill: aimSkillOf(seat), tacticalWeaponSwitch: true, laneNavigation: true, squads: 2, mirror, className: name };
  const soloPush = /infil|jump/i.test(name);
  const soloEligible = /assault\s*trooper|marine/i.test(name);
  const offense: BrainChoice = slotOfSeat.summoner
    ? { kind: "target-directed", name: "sl-anchor", targets: "offense", options: { ...shared, useWarps: true, combatRange: 500, arriveRadius: 1300, backLine: true } }
    : { kind: "target-directed", name: "attacker", targets: "offense", options: { ...shared, useWarps: true, groupPush: true, soloPush, soloEligible } };
  const defendDepth = /heavy/i.test(name) ? "inner" : /medic|engineer|squad\s*leader/i.test(name) ? "flag" : "outer";
  const defense: BrainChoice = {
    kind: "target-directed",
    name: "anchor",
    targets: "defense",
    options: { ...shared, useWarps: true, engageRange: 800, combatRange: 500, defendDepth, hybridDefending: defendDepth !== "flag" },
  };
  return { offense, defense };
}

function marineClass(context: ConfigContext): string | null {
  if (!context.classNames) return null;
  try {
    return context.classNames().find((name) => name.trim().toLowerCase() === "marine") ?? null;
  } catch (err) {
    context.log("warn", `could not resolve the Marine class (${err instanceof Error ? err.message : String(err)})`);
    return null;
  }
}

export function botConfigFor(spec: StartSpec, seat: BotSeat, context: ConfigContext): BotConfig {
  const preset = spec.preset;
  const brain = presetBrain(preset, seat.globalSeat);
  const isOvd = preset === "ovd";
  const personality = preset === "arbiter-chaos" ? personalityForSeat(seat.globalSeat) : null;
  if (personality) context.log("info", `personality ${personalitySummary(personality)}`);
  const slotOfSeat = isOvd ? rosterSlotOf(spec.rosterSize, seat.globalSeat) : null;
  const tt = spec.tripleThreat;
  const hostsRounds = preset === "triple-threat" && !!tt?.botHosts && seat.globalSeat === spec.hostSeat;
  const marine = preset === "triple-threat" ? marineClass(context) : null;
  const skill = slotOfSeat?.className ?? marine;
  const usesComposition = preset === "usl" || (preset === "triple-threat" && !marine);
  return {
    id: seat.alias,
    alias: seat.alias,
    proxyUrl: "native-udp",
    addr: spec.addr,
    bindAddr: seat.bindAddr,
    ticket: "",
    arena: spec.arena ?? "",
    brain: personality ? { ...brain, options: { ...brain.options, personality } } : brain,
    persona: personality?.name ?? null,
    personality,
    ovd: slotOfSeat ? { role: slotOfSeat.role, summoner: slotOfSeat.summoner, adaptive: true, mirror: spec.rosterSize > 10 } : null,
    ovdBrains: slotOfSeat ? ovdSideBrains(slotOfSeat, seat.globalSeat, spec.rosterSize > 10) : null,
    compCoord: isOvd,
    serverCommands: hostsRounds && tt ? roundFormatCommands(tt) : null,
    controlHz: 10,
    autoSpawn: true,
    skill,
    dynamicSkill: !skill && !usesComposition,
    classComp: usesComposition ? "usl-meta" : null,
    randomBuilds: !isOvd,
    botIndex: seat.botIndex,
    globalSeat: seat.globalSeat,
    rosterSize: spec.rosterSize,
    maxHealth: 0,
    maxEnergy: 0,
    serverPath: spec.serverXmlPath,
    sayThoughts: spec.sayThoughts,
  };
}
