// Spectators' colours of the teams, recomputed every 500 ms while other players are drawn and at
// once when the scheme changes; the previous side choice carries over between runs.
import { chooseSides, countedTeams, deriveZoneTeamColors, spectatorTeamColors, type ColourTeam, type SideChoice } from "../lib/teamSides";

export const SIDE_REFRESH_MS = 500;

export interface SpectatorColourInput {
  scheme: string;
  /** The roster's published teams, if any. */
  published: { id: number; name: string }[] | null;
  /** Each remote player's team. */
  playerTeams: { id: number; name: string }[];
  zoneTeams: readonly ColourTeam[];
}

export function createSpectatorColours() {
  let choice: SideChoice | null = null;
  let last = -Infinity;
  let lastScheme = "";
  let colours = new Map<number, number>();
  let derivedFrom: readonly ColourTeam[] | null = null;
  let derived = new Map<number, number>();

  return {
    /** The colour by team id, refreshed when due. */
    update(now: number, input: SpectatorColourInput): Map<number, number> {
      if (now - last < SIDE_REFRESH_MS && input.scheme === lastScheme) return colours;
      last = now;
      lastScheme = input.scheme;
      if (derivedFrom !== input.zoneTeams) {
        derivedFrom = input.zoneTeams;
        derived = deriveZoneTeamColors(input.zoneTeams);
      }
      const two = countedTeams(input.published, input.playerTeams);
      choice = chooseSides(two, choice);
      const ids = new Set<number>([...input.zoneTeams.map((t) => t.id), ...input.playerTeams.map((t) => t.id), ...two.map((t) => t.id)]);
      colours = spectatorTeamColors(input.scheme, choice, [...ids], derived);
      return colours;
    },
    /** The green and red team ids, for the HUD statistics. */
    sides: (): SideChoice | null => choice,
  };
}
