import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useInventoryStore } from "../../stores/useGameStores";
import { PlayerListPanel, type PlayerListPanelProps } from "./PlayerListPanel";
import type { PlayerRow } from "./playerList";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const rows: PlayerRow[] = [
  { key: "b0", name: "Robo", team: "player", alive: true, netId: null, index: 0 },
  { key: "n7", name: "Ann", team: "enemy", alive: true, netId: 7, index: 1 },
];

function props(over: Partial<PlayerListPanelProps> = {}): PlayerListPanelProps {
  return {
    enabled: true,
    rows: () => rows,
    selected: () => null,
    onSelect: () => {},
    onSpectate: vi.fn(),
    actions: {
      ownBot: (row) => row.netId === null,
      otherSide: () => "Collective Evil",
      moveToOtherSide: vi.fn(),
      privateMessage: vi.fn(),
      follow: vi.fn(),
      info: vi.fn(),
    },
    bodyFacts: () => ({ skill: "Medic", hp: 40, energy: 9, ghost: false }),
    ...over,
  };
}

const rowOf = (name: string) => screen.getAllByTestId("player-row").find((r) => r.textContent?.includes(name))!;

describe("player list row menu and hover card", () => {
  it("offers Move to for own bots only, picks entries by their letter and closes on Escape", () => {
    const p = props();
    render(<PlayerListPanel {...p} />);
    fireEvent.contextMenu(rowOf("Ann"));
    expect(screen.getByTestId("player-row-menu").textContent).not.toContain("Move to");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByTestId("player-row-menu")).toBeNull();
    fireEvent.contextMenu(rowOf("Robo"));
    expect(screen.getByTestId("player-row-menu").textContent).toContain("Move to Collective Evil");
    fireEvent.keyDown(window, { key: "m" });
    expect(p.actions!.moveToOtherSide).toHaveBeenCalledWith(expect.objectContaining({ key: "b0" }));
    fireEvent.contextMenu(rowOf("Ann"));
    fireEvent.keyDown(window, { key: "s" });
    expect(p.onSpectate).toHaveBeenCalledWith(expect.objectContaining({ key: "n7" }));
  });

  it("marks a player with a chosen shape and colour and toggles the ignore entry", () => {
    act(() => useInventoryStore.setState({ markedPlayers: [], markStyles: {}, ignoreList: [] }));
    render(<PlayerListPanel {...props()} />);
    fireEvent.contextMenu(rowOf("Ann"));
    fireEvent.keyDown(window, { key: "m" });
    fireEvent.click(screen.getByText("star"));
    fireEvent.click(screen.getByTitle("red"));
    expect(useInventoryStore.getState().markStyles.Ann).toEqual({ shape: "star", color: "#ff1616" });
    fireEvent.contextMenu(rowOf("Ann"));
    fireEvent.keyDown(window, { key: "i" });
    expect(useInventoryStore.getState().ignoreList).toEqual(["Ann"]);
    fireEvent.contextMenu(rowOf("Ann"));
    expect(screen.getByTestId("player-row-menu").textContent).toContain("Unignore");
    act(() => useInventoryStore.setState({ ignoreList: [] }));
  });

  it("shows a bot process's snapshot in the hover card, else the body's values", async () => {
    const botSnapshots = vi.fn(async () => ({ bots: [{ alias: "robo", skill: "Sniper", hp: 77, energy: 5, ghost: true }] }));
    render(<PlayerListPanel {...props({ botSnapshots })} />);
    await act(async () => {});
    fireEvent.mouseEnter(rowOf("Robo"));
    expect(screen.getByTestId("player-hover-card").textContent).toBe("Robo Sniperhp 77 en 5 GHOST");
    fireEvent.mouseLeave(rowOf("Robo"));
    fireEvent.mouseEnter(rowOf("Ann"));
    expect(screen.getByTestId("player-hover-card").textContent).toBe("Ann Medichp 40 en 9");
    expect(botSnapshots).toHaveBeenCalledTimes(1);
  });
});
