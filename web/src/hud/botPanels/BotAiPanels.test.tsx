import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Item } from "../../formats/itm";
import type { GameHandle } from "../../play/gameHandle";
import { defaultDummyConfig } from "../../stores/playgroundStore";
import { emptyCombatSummary } from "../../stores/playgroundSession";
import { useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import { BotAiPanels } from "./BotAiPanels";

const weapon = { id: 7, name: "Pulse Rifle", itemType: 6, damageKineticInner: 40, fireDelay: 30 } as unknown as Item;
const open = (panel: string | null) => usePlaygroundStore.setState({ playgroundPanels: { activePanel: panel, panelPosition: { x: 10, y: 10 } } });
const showHud = (visible: boolean) => usePlaygroundStore.setState({ morvaskHud: { ...usePlaygroundStore.getState().morvaskHud, visible } });

function fakeGame(dummies: { name: string; team: string; hp: number; maxHp: number; alive: boolean }[]) {
  const calls: string[] = [];
  const g = {
    getDummyNames: () => dummies.map((d) => d.name),
    getDummyInfo: (i: number) => dummies[i] ?? null,
    healDummy: (i: number) => calls.push(`heal ${i}`),
    resetDummy: (i: number) => calls.push(`revive ${i}`),
    killDummy: (i: number) => calls.push(`kill ${i}`),
    summonDummy: (i: number) => calls.push(`summon ${i}`),
    removeDummy: (i: number) => calls.push(`remove ${i}`),
  };
  return { game: () => g as unknown as GameHandle, calls };
}

afterEach(() => {
  cleanup();
  showHud(false);
  open(null);
  usePlaygroundStore.setState({ dummyConfig: defaultDummyConfig(), combatSummary: emptyCombatSummary(), v2SpellExtensions: null });
});

describe("Bot AI panels", () => {
  beforeEach(() => showHud(false));

  it("the dummy panel lists the dummies with their actions, or says none are spawned", () => {
    vi.useFakeTimers();
    open("dummy");
    const { game, calls } = fakeGame([{ name: "Viper", team: "enemy", hp: 50, maxHp: 100, alive: true }, { name: "Ace", team: "player", hp: 0, maxHp: 100, alive: false }]);
    render(<BotAiPanels game={game} vehicles={() => []} />);
    const rows = screen.getAllByTestId("dummy-row");
    expect(rows.map((r) => r.textContent)).toEqual(["ViperHealKill⤓✕", "AceReviveKill⤓✕"]);
    fireEvent.click(screen.getByText("Heal"));
    fireEvent.click(screen.getByText("Revive"));
    fireEvent.click(screen.getAllByText("Kill")[0]);
    fireEvent.click(screen.getAllByTitle("Summon to player")[1]);
    fireEvent.click(screen.getAllByTitle("Remove")[0]);
    expect(calls).toEqual(["heal 0", "revive 1", "kill 0", "summon 1", "remove 0"]);
    vi.useRealTimers();
  });

  it("the dummy panel edits the dummy configuration", () => {
    open("dummy");
    useInventoryStore.setState({ allItems: [weapon] });
    const { game } = fakeGame([]);
    render(<BotAiPanels game={game} vehicles={() => []} />);
    expect(screen.getByText("No dummies spawned")).toBeTruthy();
    fireEvent.click(screen.getByText("Range"));
    fireEvent.change(screen.getByPlaceholderText("+ Search weapon to add..."), { target: { value: "pulse" } });
    fireEvent.click(screen.getByText("Pulse Rifle"));
    fireEvent.click(screen.getByText("LOS (Bresenham)"));
    const c = usePlaygroundStore.getState().dummyConfig;
    expect([c.weaponSwitchMode, c.loadout.map((l) => l.weaponId), c.dbgDisableBotLOS]).toEqual(["range", [7], true]);
  });

  it("the DPS calculator shows a row per vehicle, or asks for a zone", () => {
    open("dps-calc");
    useInventoryStore.setState({ allItems: [weapon] });
    const { game } = fakeGame([]);
    const { rerender } = render(<BotAiPanels game={game} vehicles={() => []} />);
    expect(screen.getByText("No vehicles loaded. Open a zone first.")).toBeTruthy();
    rerender(<BotAiPanels game={game} vehicles={() => [{ id: 1, name: "Tank", hitpoints: 400 }]} />);
    const cells = [...screen.getByTestId("dps-table").querySelectorAll("tbody td")].map((td) => td.textContent);
    // 40 damage every 300 ms: 10 shots, 2.7 s, 133 per second.
    expect(cells.slice(0, 5)).toEqual(["Tank", "40.0", "10", "2.70 s", "133"]);
  });

  it("the spells panel switches the extensions on and picks a homing mode", () => {
    open("spells");
    render(<BotAiPanels game={() => null} vehicles={() => []} />);
    fireEvent.click(screen.getByText("Enable V2 Spell Extensions"));
    fireEvent.click(screen.getByText("Heat Seek"));
    expect(usePlaygroundStore.getState().v2SpellExtensions).toMatchObject({ enabled: true, homingMode: "heat", homingTurnRate: 3 });
    expect(screen.getByText("Turn rate (deg/tick)")).toBeTruthy();
  });

  it("the combat summary shows once there is something to show; tool panels stay hidden under the HUD", () => {
    open("dummy");
    showHud(true);
    render(<BotAiPanels game={() => null} vehicles={() => []} />);
    expect(screen.queryByTestId("tool-panel-dummy")).toBeNull();
    expect(screen.queryByTestId("combat-summary")).toBeNull();
    act(() => usePlaygroundStore.getState().updateCombatSummary({ visible: true, dps: 133.3, totalHpDamage: 400, perTypeTotals: [400, 0, 0, 0, 0, 0], shotCount: 10, shotsToKill: 10, timeToKillMs: 2700 }));
    expect(screen.getByTestId("combat-summary").textContent).toContain("TTK 2.70 s");
  });
});
