// The character lab's live team recolouring: team colour and class presets, and the recolour
// parameters a true-colour frame is drawn with (the set's own ranges, the lab's colours and shifts).
import type { TrueColorParams } from "../../render/gpu/palettedMesh";
import { recolourOf } from "../../play/zoneSceneHd";

export type TeamColourTexts = readonly [string, string, string];

export interface CharLabRecolour {
  colors: TeamColourTexts;
  /** 0 to 100: a share of the full hue circle. */
  classHue: number;
  /** -100 to 100 percent each. */
  sat: number;
  val: number;
  noTeam: boolean;
}

export const TEAM_PRESETS: readonly (readonly [string, TeamColourTexts])[] = [
  ["Titan", ["#003000", "#008000", "#00ff00"]],
  ["Collective", ["#300000", "#800000", "#ff0000"]],
  ["Neutral", ["#303030", "#808080", "#e0e0e0"]],
];

/** Class presets: the class hue and the saturation shift that goes with it. */
export const CLASS_HUE_PRESETS: readonly (readonly [string, number, number])[] = [
  ["Morvask", 35, 0], ["Heavy", 10, 0], ["Medic", 54, 0], ["Infiltrator", 15, 0], ["Engineer", 50, 0], ["Jump Trooper", 65, -30], ["Squad Leader", 70, 0],
];

export const INITIAL_RECOLOUR: CharLabRecolour = { colors: TEAM_PRESETS[0][1], classHue: 70, sat: 0, val: 0, noTeam: false };

const clamp = (v: number, lo: number, hi: number) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : lo);

/** "#rrggbb" as 0xRRGGBB; anything else is black. */
export function hexColour(text: string): number {
  return /^#[0-9a-f]{6}$/i.test(text) ? parseInt(text.slice(1), 16) : 0;
}

/** The mode-2 parameters of a frame of a set whose manifest gives `setRecolor`. */
export function charLabRecolourParams(r: CharLabRecolour, setRecolor: Record<string, unknown> | undefined): TrueColorParams {
  const team = r.colors.map(hexColour) as unknown as readonly [number, number, number];
  return {
    ...recolourOf(setRecolor, team),
    classHue: (clamp(r.classHue, 0, 100) / 100) * 360,
    satVal: [clamp(r.sat, -100, 100) / 100, clamp(r.val, -100, 100) / 100],
  };
}
