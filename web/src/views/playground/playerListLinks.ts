// What the HUD player list reaches in the running game: its rows, the selection, "Spectate" and
// the row menu's actions, the hover card's body values and the bot processes' snapshots.
import { invoke } from "../../ipc/transport";
import { DEFAULT_SIDE_NAMES } from "../../hud/playerListGroups";
import type { GameHandle } from "../../play/gameHandle";
import { usePlaygroundStore } from "../../stores/useGameStores";
import type { PlaygroundOnline } from "./onlineSession";
import type { PlayerListPanelProps } from "./PlayerListPanel";
import { playerRows, selectedKey, spectateRow, type PlayerRow } from "./playerList";
import { gameBodies } from "./playerSelection";

export interface PlayerListLinks {
  game(): GameHandle | null;
  online: PlaygroundOnline;
  connected: boolean;
  /** The game network controller: its state and chat sending (the server's "?info"). */
  net: { readonly state: string; sendChat(text: string, type: number, target: string, channel: number): Promise<unknown> };
  enabled: boolean;
  zoneTeamNames: readonly string[];
  /** A line on the feedback channel. */
  say(text: string): void;
}

export function playerListProps(links: PlayerListLinks): PlayerListPanelProps {
  const l = {
    ...links,
    inZone: () => links.net.state === "in_zone",
    sendChat: (line: string) => void links.net.sendChat(line, 0, "", 0).catch((err) => console.warn("[Net] sendChat failed:", err)),
  };
  const spectate = (row: PlayerRow) =>
    spectateRow(row, { connected: l.inZone, requestSpectate: (id) => l.online.requestSpectate(id), followIndex: (i) => l.game()?.followDummy(i) });
  const body = (row: PlayerRow) => (row.index !== null ? (l.game()?.getDummyFullState(row.index) ?? null) : null);
  const sideName = (enemy: boolean) => (enemy ? l.zoneTeamNames[1] || DEFAULT_SIDE_NAMES[1] : l.zoneTeamNames[0] || DEFAULT_SIDE_NAMES[0]);
  return {
    enabled: l.enabled,
    rows: () => playerRows(gameBodies(l.game()), l.online.session.roster, l.online.session.ownId ?? null),
    selected: (rows) => selectedKey(rows, l.online.selectedPlayer, usePlaygroundStore.getState().selectedPlayerIndex),
    onSelect: (row) => {
      l.online.selectedPlayer = row.netId;
      usePlaygroundStore.setState({ selectedPlayerIndex: row.index });
    },
    onSpectate: spectate,
    online: l.connected,
    ownTeamName: l.online.session.ownTeam?.teamName ?? null,
    zoneTeamNames: l.zoneTeamNames,
    actions: {
      ownBot: (row) => !l.connected && row.netId === null && row.index !== null,
      otherSide: (row) => sideName(body(row)?.team !== "enemy"),
      moveToOtherSide: (row) => {
        const b = body(row);
        if (b && row.index !== null) l.game()?.setDummyTeam(row.index, b.team === "enemy" ? "player" : "enemy");
      },
      privateMessage: (row) => window.dispatchEvent(new CustomEvent("legacy-chat-prefill", { detail: `:${row.name}:` })),
      follow: (row) => (row.index !== null && !l.inZone() ? l.game()?.followDummy(row.index) : spectate(row)),
      info: (row) => {
        if (l.inZone() && row.netId !== null) return l.sendChat(`?info ${row.name}`);
        const b = body(row);
        l.say(b ? `${row.name}: ${b.skillName || "no class"}, hp ${Math.round(b.hp)}, en ${Math.round(b.energy)}, ${row.alive ? "alive" : "dead"}` : `${row.name}: no body in view`);
      },
    },
    bodyFacts: (row) => {
      const b = body(row);
      return b ? { skill: b.skillName || null, hp: b.hp, energy: b.energy, ghost: false } : null;
    },
    botSnapshots: () => invoke<{ bots: { alias: string }[] }>("os_bots_snapshots", { serverDir: null }),
  };
}
