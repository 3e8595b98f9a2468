// Notices over the game: spectator-only zones, the missing play access, the running action
// countdown, the arena menu and the spectating banner.

export interface ArenaEntry { arena_name: string; player_count: number }

export interface PlaygroundNoticesProps {
  spectatorOnly: boolean;
  accessNotice: boolean;
  countdownText: string | null;
  /** The arenas while the arena menu is open, else null. */
  arenaMenu: readonly ArenaEntry[] | null;
  onChangeArena(name: string): void;
  onCloseArenaMenu(): void;
  spectatingBanner: boolean;
}

export function PlaygroundNotices(p: PlaygroundNoticesProps) {
  return (
    <>
      {p.spectatorOnly && (
        <div data-testid="spectator-only" className="absolute left-1/2 top-2 -translate-x-1/2 rounded bg-red-900/70 px-2 py-1 text-xs font-bold text-white">
          SPECTATOR ONLY
        </div>
      )}
      {p.accessNotice && (
        <div data-testid="access-notice" className="absolute left-1/2 top-1/3 -translate-x-1/2 rounded bg-black/80 px-4 py-3 text-center text-sm text-white">
          <div>Play access is not enabled for this zone.</div>
          <div className="text-gray-300">Contact an administrator or wait for access to open up.</div>
        </div>
      )}
      {p.countdownText && (
        <div data-testid="action-countdown" className="absolute left-1/2 top-1/4 -translate-x-1/2 rounded bg-black/70 px-3 py-1 text-sm text-yellow-200">
          {p.countdownText}
        </div>
      )}
      {p.arenaMenu && (
        <div data-testid="arena-menu" className="absolute left-1/2 top-1/4 w-64 -translate-x-1/2 rounded bg-gray-900/95 p-3 text-sm text-gray-100">
          <div className="mb-2 font-bold">Select Arena</div>
          {p.arenaMenu.map((a) => (
            <button key={a.arena_name} type="button" className="flex w-full justify-between px-1 hover:bg-gray-700" onClick={() => p.onChangeArena(a.arena_name)}>
              <span>{a.arena_name}</span>
              <span>{a.player_count}</span>
            </button>
          ))}
          <button type="button" className="mt-2 text-gray-400" onClick={p.onCloseArenaMenu}>
            Close
          </button>
        </div>
      )}
      {p.spectatingBanner && (
        <div data-testid="spectator-banner" className="absolute right-2 top-2 rounded bg-purple-900/70 px-2 py-1 text-xs text-white">
          Spectating — press F9 to join
        </div>
      )}
    </>
  );
}
