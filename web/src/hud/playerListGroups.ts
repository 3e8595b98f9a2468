// The HUD player list's sections: the local player first, then the own side, then the other
// side; online, remote players by team name ("Team" plus the id when unnamed) with spectators
// last; offline the two sides take the zone's team names or the default side names.

export const DEFAULT_SIDE_NAMES: readonly [string, string] = ["Titan Militia", "Collective Evil"];

export interface ListedPlayer {
  key: string;
  name: string;
  /** Offline side: "player" (own) or "enemy". */
  side?: "player" | "enemy";
  /** Online team. */
  teamId?: number;
  teamName?: string;
  bounty?: number;
}

export interface PlayerSection<P extends ListedPlayer> {
  title: string;
  players: P[];
}

export const isSpectatorTeam = (name: string) => /^(spec|spectator)$/i.test(name.trim());
export const teamTitle = (name: string | undefined, id: number | undefined) => (name && name.trim() ? name : `Team${id ?? ""}`);

/** Offline: own side then the other, titled by the zone's first two team names or the defaults. */
export function offlineSections<P extends ListedPlayer>(players: readonly P[], zoneTeamNames: readonly string[]): PlayerSection<P>[] {
  const names = [zoneTeamNames[0] || DEFAULT_SIDE_NAMES[0], zoneTeamNames[1] || DEFAULT_SIDE_NAMES[1]];
  return [
    { title: names[0], players: players.filter((p) => p.side !== "enemy") },
    { title: names[1], players: players.filter((p) => p.side === "enemy") },
  ];
}

/** Online: the own team (by id, or by name) first, then the other teams by id, spectators last; empty teams left out. */
export function onlineSections<P extends ListedPlayer>(players: readonly P[], ownTeam: number | string | null): PlayerSection<P>[] {
  const teams = new Map<string, { title: string; rank: number; id: number; players: P[] }>();
  for (const p of players) {
    const title = teamTitle(p.teamName, p.teamId);
    const spectator = isSpectatorTeam(p.teamName ?? "");
    const key = spectator ? "\u0000spec" : p.teamId !== undefined ? `#${p.teamId}` : title;
    const own = typeof ownTeam === "number" ? p.teamId === ownTeam : ownTeam !== null && title === ownTeam;
    const rank = spectator ? 2 : own ? 0 : 1;
    const t = teams.get(key) ?? { title, rank, id: p.teamId ?? -1, players: [] };
    t.players.push(p);
    teams.set(key, t);
  }
  return [...teams.values()].sort((a, b) => a.rank - b.rank || a.id - b.id).map((t) => ({ title: t.title, players: t.players }));
}

/** A row's name with the bounty in parentheses when there is one. */
export const playerLabel = (p: Pick<ListedPlayer, "name" | "bounty">) => (p.bounty ? `${p.name} (${p.bounty})` : p.name);

export const PLAYER_LIST_FONTS = [["small", "small"], ["medium", "medium"], ["large", "large"], ["xlarge", "XXL"], ["giant", "giant"]] as const;
export const FONT_POINTS: Readonly<Record<string, number>> = { small: 7, medium: 9, large: 12, xlarge: 14, giant: 16 };

/** The hover card's value line: "hp" and "en" values, and " GHOST" for ghosts. */
export const hoverCardLine = (hp: number, energy: number, ghost: boolean) => `hp ${Math.round(hp)} en ${Math.round(energy)}${ghost ? " GHOST" : ""}`;
