// The ESC menu's pages and where ESC leads from each; the create-arena checks.

export const MENU_PAGES = [
  "main", "charts", "game-functions", "options", "command-reference", "feedback", "graphic-options", "font-options",
  "sound-options", "misc-options", "keyboard-config", "dummy-config", "squad", "select-arena", "create-arena",
] as const;
export type MenuPage = (typeof MENU_PAGES)[number];

const PARENTS: Partial<Record<MenuPage, MenuPage>> = {
  options: "main",
  "game-functions": "main",
  charts: "main",
  feedback: "main",
  "command-reference": "main",
  "graphic-options": "options",
  "sound-options": "options",
  "misc-options": "options",
  "font-options": "options",
  "keyboard-config": "options",
  "dummy-config": "game-functions",
  squad: "game-functions",
  "select-arena": "game-functions",
};

/** The page ESC goes back to; null on "main" (ESC there closes the menu). */
export function escParentPage(page: MenuPage): MenuPage | null {
  if (page === "main") return null;
  return PARENTS[page] ?? "main";
}

export const ARENA_NAME_MAX = 15;
export const JOIN_GUARD_MS = 2500;
export const CONFIRM_WINDOW_MS = 5000;

/** The typed name checked on its own: the name to join, or the error text. */
export function arenaNameCheck(typed: string, isPrivate: boolean): { name: string } | { error: string } {
  const bare = typed.trim().replace(/^#+/, "").trim();
  if (!bare) return { error: "Enter an arena name." };
  if (/^public/i.test(bare)) return { error: 'Names starting with "Public" are reserved by the server.' };
  const name = isPrivate ? `#${bare}` : bare;
  if (name.length > ARENA_NAME_MAX) return { error: `Name too long: ${name.length}/${ARENA_NAME_MAX} characters${isPrivate ? " (the # counts)" : ""}.` };
  return { name };
}

export interface CreateArenaGuard {
  lastJoinAt: number;
  confirmName: string | null;
  confirmAt: number;
}

export const newCreateArenaGuard = (): CreateArenaGuard => ({ lastJoinAt: -Infinity, confirmName: null, confirmAt: -Infinity });

export type CreateArenaOutcome = { join: string } | { error: string } | { confirm: string };

/**
 * One press of "Create & Join" at monotonic time `now`: joins, asks for a second press (a name
 * not in the list, within 5 s), or answers an error. The guard is updated in place.
 */
export function pressCreateArena(typed: string, isPrivate: boolean, arenas: readonly string[], guard: CreateArenaGuard, now: number): CreateArenaOutcome {
  const checked = arenaNameCheck(typed, isPrivate);
  if ("error" in checked) return checked;
  if (now - guard.lastJoinAt < JOIN_GUARD_MS) return { error: "Join already in flight…" };
  const known = arenas.some((a) => a.toLowerCase() === checked.name.toLowerCase());
  const confirmed = guard.confirmName === checked.name && now - guard.confirmAt <= CONFIRM_WINDOW_MS;
  if (!known && !confirmed) {
    guard.confirmName = checked.name;
    guard.confirmAt = now;
    return { confirm: `"${checked.name}" doesn't exist — press Create again to make it.` };
  }
  guard.lastJoinAt = now;
  guard.confirmName = null;
  return { join: checked.name };
}

/** An arena button's text: the name with the player count in brackets (negative counts are dimmed). */
export function arenaButton(entry: { arena_name: string; player_count: number }): { text: string; dimmed: boolean } {
  return { text: `${entry.arena_name} [${Math.abs(entry.player_count)}]`, dimmed: entry.player_count < 0 };
}
