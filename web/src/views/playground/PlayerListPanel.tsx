// The HUD's player list over the game: the listed players with the selection that PgUp/PgDn
// (the "Player List Up"/"Player List Down" bindings) move, and a "Spectate" per row.
import { useEffect, useState } from "react";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { playerListStep, stepSelection, type PlayerRow } from "./playerList";
import { HudPanelFrame } from "../../hud/HudPanelFrame";
import { FONT_POINTS, offlineSections, onlineSections, PLAYER_LIST_FONTS } from "../../hud/playerListGroups";
import { useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import { PlayerRowMenu } from "../../hud/PlayerRowMenu";
import { hoverCardLine } from "../../hud/playerListGroups";
import { hoverFacts, playerRowMenu, type HoverFacts } from "../../hud/playerRowMenu";

const REFRESH_MS = 500;

export interface PlayerListPanelProps {
  enabled: boolean;
  rows(): PlayerRow[];
  selected(rows: PlayerRow[]): string | null;
  onSelect(row: PlayerRow): void;
  onSpectate(row: PlayerRow): void;
  /** Online the rows group by team with the own team (its name) first; offline by side under the zone's team names. */
  online?: boolean;
  ownTeamName?: string | null;
  zoneTeamNames?: readonly string[];
  /** Where the docked list sits (class names of its place). */
  dockedClassName?: string;
  /** The row menu's game actions. */
  actions?: PlayerRowActions;
  /** What the hover card shows of a row's body, when it has one. */
  bodyFacts?(row: PlayerRow): Omit<HoverFacts, "name"> | null;
  /** The latest snapshots of the bot processes the application runs (failures are ignored). */
  botSnapshots?(): Promise<{ bots: { alias: string }[] }>;
}

export interface PlayerRowActions {
  /** Whether the row is a bot of the player's own making that can change sides. */
  ownBot(row: PlayerRow): boolean;
  otherSide(row: PlayerRow): string;
  moveToOtherSide(row: PlayerRow): void;
  privateMessage(row: PlayerRow): void;
  follow(row: PlayerRow): void;
  info(row: PlayerRow): void;
}

const SNAPSHOT_EVERY_MS = 2000;

const typing = (t: EventTarget | null) =>
  t instanceof HTMLElement && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.tagName === "SELECT" || t.isContentEditable);

export function PlayerListPanel(p: PlayerListPanelProps) {
  const [rows, setRows] = useState<PlayerRow[]>(() => p.rows());
  const [, redraw] = useState(0);

  useEffect(() => {
    const timer = setInterval(() => setRows(p.rows()), REFRESH_MS);
    return () => clearInterval(timer);
  });

  useEffect(() => {
    if (!p.enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (typing(e.target)) return;
      const step = playerListStep(keyBindingStore().getState().getActiveKeybindings(), e);
      if (step === 0) return;
      e.preventDefault();
      const current = p.rows();
      const next = stepSelection(current, p.selected(current), step);
      if (!next) return;
      p.onSelect(next);
      setRows(current);
      redraw((n) => n + 1);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  });

  // Bot processes' snapshots for the hover cards, while the list is shown.
  const [snapshots, setSnapshots] = useState<{ alias: string }[]>([]);
  useEffect(() => {
    if (!p.botSnapshots) return;
    const poll = () => void p.botSnapshots!().then((feed) => setSnapshots(Array.isArray(feed?.bots) ? feed.bots : []), () => undefined);
    poll();
    const timer = setInterval(poll, SNAPSHOT_EVERY_MS);
    return () => clearInterval(timer);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
  const [menu, setMenu] = useState<{ row: PlayerRow; x: number; y: number } | null>(null);
  const [hover, setHover] = useState<{ row: PlayerRow; x: number; y: number } | null>(null);
  const ignoreList = useInventoryStore((s) => s.ignoreList);
  const marks = useInventoryStore((s) => s.markStyles);
  const hovered = hover ? hoverFacts(hover.row.name, snapshots, p.bodyFacts?.(hover.row) ?? null) : null;

  const fontSize = usePlaygroundStore((s) => String(s.debugOverlays.fontSizePlayerList ?? "medium"));
  const [opaque, setOpaque] = useState(false);
  const sel = p.selected(rows);
  const look = (
    <>
      <select aria-label="Font" data-ui-panel className="bg-gray-900 text-[10px]" value={fontSize} onChange={(e) => usePlaygroundStore.getState().setDebugOverlays({ fontSizePlayerList: e.target.value })}>
        {PLAYER_LIST_FONTS.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
      <button type="button" title={opaque ? "Transparent background" : "Opaque background"} className="px-1 text-gray-400 hover:text-white" onClick={() => setOpaque((o) => !o)}>
        {opaque ? "■" : "□"}
      </button>
    </>
  );
  const sections = p.online
    ? onlineSections(rows.map((r) => ({ ...r, teamName: r.team })), p.ownTeamName ?? null)
    : offlineSections(rows.map((r) => ({ ...r, side: r.team === "enemy" ? ("enemy" as const) : ("player" as const) })), p.zoneTeamNames ?? []);
  return (
    <HudPanelFrame id="playerlist" title={`Players: ${rows.length + 1}`} headerExtra={look} dockedClassName={p.dockedClassName}>
      <div data-testid="player-list" className={`p-1 ${opaque ? "bg-gray-950" : ""}`} style={{ fontSize: `${FONT_POINTS[fontSize] ?? FONT_POINTS.medium}pt` }}>
        {sections.filter((section) => section.players.length > 0).map((section) => (
          <div key={section.title}>
            <div data-testid="player-section" className="px-1 font-bold text-cyan-300">{section.title}</div>
            {section.players.map((r) => (
              <div
                key={r.key}
                data-testid="player-row"
                data-selected={r.key === sel ? "true" : undefined}
                className={`flex items-center justify-between gap-1 px-1 ${r.key === sel ? "bg-blue-800/70" : ""} ${r.alive ? "" : "text-gray-500"}`}
                onClick={() => {
                  p.onSelect(r);
                  redraw((n) => n + 1);
                }}
                onContextMenu={(e) => {
                  e.preventDefault();
                  setHover(null);
                  setMenu({ row: r, x: e.clientX, y: e.clientY });
                }}
                onMouseEnter={(e) => setHover({ row: r, x: e.clientX, y: e.clientY })}
                onMouseLeave={() => setHover(null)}
              >
                <span className="truncate">
                  {marks[r.name] && <span title={`Marked (${marks[r.name].shape})`} style={{ color: marks[r.name].color }}>◆ </span>}
                  {r.name}
                </span>
                <button
                  type="button"
                  className="text-blue-300 hover:underline"
                  onClick={(e) => {
                    e.stopPropagation();
                    p.onSpectate(r);
                  }}
                >
                  Spectate
                </button>
              </div>
            ))}
          </div>
        ))}
      </div>
      {hovered && hover && !menu && (
        <div data-testid="player-hover-card" className="pointer-events-none fixed z-50 rounded border border-gray-600 bg-gray-950/90 px-2 py-1 text-xs" style={{ left: hover.x + 12, top: hover.y + 12 }}>
          <div className="font-bold">
            {hovered.name}
            {hovered.skill && <span className="font-normal text-gray-400"> {hovered.skill}</span>}
          </div>
          <div>{hoverCardLine(hovered.hp, hovered.energy, hovered.ghost)}</div>
        </div>
      )}
      {menu && p.actions && (
        <PlayerRowMenu
          entries={playerRowMenu({ ownBot: p.actions.ownBot(menu.row), otherSide: p.actions.otherSide(menu.row), ignored: ignoreList.some((a) => a.toLowerCase() === menu.row.name.toLowerCase()) })}
          x={menu.x}
          y={menu.y}
          onClose={() => setMenu(null)}
          onMark={(style) => useInventoryStore.getState().setMarkStyle(menu.row.name, style as never)}
          onPick={(action) => {
            const a = p.actions!;
            const row = menu.row;
            if (action === "move") a.moveToOtherSide(row);
            else if (action === "pm") a.privateMessage(row);
            else if (action === "follow") a.follow(row);
            else if (action === "spectate") p.onSpectate(row);
            else if (action === "ignore") useInventoryStore.getState().toggleIgnore(row.name);
            else a.info(row);
          }}
        />
      )}
    </HudPanelFrame>
  );
}
