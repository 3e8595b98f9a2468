// The bot presets users pick from; ids are stored and sent as they stand.

export type BotPresetId = "arbiter-chaos" | "hunt" | "ovd" | "triple-threat" | "usl";

export interface BotPreset {
  id: BotPresetId;
  label: string;
  blurb: string;
  defaultCount: number;
  /** The smallest count the preset makes sense with; null when any count works. */
  minCount: number | null;
  /** The zone must have flags. */
  needsFlags: boolean;
  /** Matched against the zone's game type, any case; null when suited to none in particular. */
  suitedTo: RegExp | null;
  suitedLabel: string | null;
  /** False for a preset that is never offered as the suggestion for a game type. */
  suggestable: boolean;
  /** The round host needs the zone's host privileges. */
  needsHostPrivileges: boolean;
}

export const BOT_PRESETS: readonly BotPreset[] = [
  {
    id: "arbiter-chaos",
    label: "Chaos Battle",
    blurb: "Everyone fights everyone, random viable loadouts. Works in any zone.",
    defaultCount: 8,
    minCount: null,
    needsFlags: false,
    suitedTo: null,
    suitedLabel: null,
    suggestable: true,
    needsHostPrivileges: false,
  },
  {
    id: "hunt",
    label: "Street Fight",
    blurb: "Bots chase and shoot the nearest enemy. No objectives — good for weapon testing.",
    defaultCount: 4,
    minCount: null,
    needsFlags: false,
    suitedTo: null,
    suitedLabel: null,
    suggestable: true,
    needsHostPrivileges: false,
  },
  {
    id: "ovd",
    label: "Offense vs Defense",
    blurb: "Real OvD shape: both teams field 5 defenders and 5 attackers, with a summoning Squad Leader.",
    defaultCount: 10,
    minCount: 4,
    needsFlags: true,
    suitedTo: /ctf/i,
    suitedLabel: "CTF",
    suggestable: true,
    needsHostPrivileges: false,
  },
  {
    id: "triple-threat",
    label: "Triple Threat",
    blurb: "USL round format: one bot hosts, the rest fight best-of rounds with scrambled teams.",
    defaultCount: 10,
    minCount: 2,
    needsFlags: false,
    suitedTo: /usl/i,
    suitedLabel: "USL",
    suggestable: false,
    needsHostPrivileges: true,
  },
  {
    id: "usl",
    label: "USL Match",
    blurb: "League-meta team deathmatch — each side fills the USL class composition and pushes as a squad.",
    defaultCount: 10,
    minCount: 2,
    needsFlags: false,
    suitedTo: /usl/i,
    suitedLabel: "USL",
    suggestable: true,
    needsHostPrivileges: false,
  },
];

export function botPreset(id: string): BotPreset | undefined {
  return BOT_PRESETS.find((p) => p.id === id);
}

const SUGGESTION_ORDER: readonly BotPresetId[] = ["usl", "ovd", "triple-threat", "arbiter-chaos", "hunt"];

/** The preset offered for a zone's game type: the first suggestable one in a fixed order that suits it. */
export function suggestPresetFor(gameType: string): BotPresetId | null {
  for (const id of SUGGESTION_ORDER) {
    const preset = botPreset(id)!;
    if (preset.suggestable && preset.suitedTo?.test(gameType)) return id;
  }
  return null;
}
