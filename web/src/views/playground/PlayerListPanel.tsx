// The HUD's player list over the game: the listed players with the selection that PgUp/PgDn
// (the "Player List Up"/"Player List Down" bindings) move, and a "Spectate" per row.
import { useEffect, useState } from "react";
import { keyBindingStore } from "../../keys/keyBindingStore";
import { playerListStep, stepSelection, type PlayerRow } from "./playerList";
import { HudPanelFrame } from "../../hud/HudPanelFrame";
import { FONT_POINTS, offlineSections, onlineSections, PLAYER_LIST_FONTS } from "../../hud/playerListGroups";
import { usePlaygroundStore } from "../../stores/useGameStores";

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
}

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
    <HudPanelFrame id="playerlist" title={`Players: ${rows.length + 1}`} headerExtra={look}>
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
              >
                <span className="truncate">{r.name}</span>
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
    </HudPanelFrame>
  );
}
