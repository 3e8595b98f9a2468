import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DamageRecords } from "../stores/damageRecords";
import { useCombatReportStore, usePlaygroundStore } from "../stores/useGameStores";
import { HudOverlay, type HudOverlayProps } from "./HudOverlay";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function props(over: Partial<HudOverlayProps> = {}): HudOverlayProps {
  return {
    hud: () => ({ fps: 58, zoom: 1.5, kills: 2, deaths: 1, cash: 300, bounty: 20, weightCarried: 120, weightMax: 100, weightStop: 150 }) as never,
    status: () => ({ ping: 90, portalTimerRemaining: 0 }) as never,
    feed: () => [],
    ownName: () => "Me",
    records: new DamageRecords(),
    showKillFeed: true,
    onMenu: () => {},
    ...over,
  };
}

describe("HUD overlay", () => {
  it("shows performance, weight and status", () => {
    const onMenu = vi.fn();
    render(<HudOverlay {...props({ onMenu })} />);
    expect(screen.getByTestId("hud-perf").textContent).toBe("58 fps 90 ms ×1.5");
    expect(screen.getByTestId("hud-weight").textContent).toBe("120.0 kg (120%) partial");
    expect(screen.getByTestId("hud-status").textContent).toContain("K:2 D:1 $300 B:20");
    fireEvent.click(screen.getByText("MENU"));
    expect(onMenu).toHaveBeenCalled();
  });

  it("lists kill-feed lines and opens the death report a second after the player's death", () => {
    vi.useFakeTimers();
    const now = performance.now();
    const feed = [{ timestamp: now, victim: "Me", killer: "Bot1", killerTeam: "enemy", isSelfKill: false }];
    render(<HudOverlay {...props({ feed: () => feed })} />);
    expect(screen.getByTestId("kill-feed").textContent).toBe("⊟Me killed by Bot1");
    act(() => void vi.advanceTimersByTime(1100));
    expect(screen.getByTestId("death-report").textContent).toContain("by Bot1");
    act(() => useCombatReportStore.getState().dismissPlayerDeathReport());
    expect(screen.queryByTestId("death-report")).toBeNull();
  });

  it("a spectator's BATTLE button shows the battle summary of other deaths, each line opening its report", () => {
    const now = performance.now();
    const feed = [{ timestamp: now, victim: "Bob", killer: "Ann", killerTeam: "enemy", isSelfKill: false }];
    render(<HudOverlay {...props({ feed: () => feed, spectating: () => true, bodyIndex: () => 3 })} />);
    act(() => useCombatReportStore.getState().setBattleSummaryVisible(false));
    expect(screen.queryByTestId("battle-summary")).toBeNull();
    fireEvent.click(screen.getByText("BATTLE"));
    expect(screen.getByTestId("battle-summary").textContent).toContain("Ann killed Bob0");
    fireEvent.click(screen.getByText("Bob"));
    expect(screen.getByTestId("death-report").textContent).toContain("by Ann");
  });

  it("adds a camera slot while spectating, after the main one", () => {
    act(() => usePlaygroundStore.setState({ spectatorCamSlots: [], spectatorFollowTarget: 4 } as never));
    const { rerender } = render(<HudOverlay {...props()} />);
    expect(screen.queryByTitle("Add camera")).toBeNull();
    rerender(<HudOverlay {...props({ spectating: () => true })} />);
    fireEvent.click(screen.getByTitle("Add camera"));
    fireEvent.click(screen.getByTitle("Add camera"));
    const slots = usePlaygroundStore.getState().spectatorCamSlots;
    expect(slots.map((c) => [c.label, c.targetIndex])).toEqual([["Main", 4], ["Camera 2", 4], ["Camera 3", 4]]);
    act(() => usePlaygroundStore.setState({ spectatorCamSlots: [] } as never));
  });

  it("docks the kill feed above a chat window in the lower half and detaches it into the Kill Feed panel", () => {
    const now = performance.now();
    const feed = [{ timestamp: now, victim: "Bob", killer: "Ann", killerTeam: "enemy", isSelfKill: false }];
    render(<HudOverlay {...props({ feed: () => feed })} />);
    const docked = screen.getByTestId("kill-feed");
    expect(docked.style.bottom).not.toBe("");
    fireEvent.click(screen.getByTitle("Detach"));
    const panel = screen.getByTestId("kill-feed");
    expect(panel.textContent).toContain("Kill Feed");
    expect(useCombatReportStore.getState().getPanelState("killfeed")).toMatchObject({ x: 20, y: 100, w: 280, h: 160, detached: true });
    fireEvent.click(screen.getByTitle("Dock"));
    expect(useCombatReportStore.getState().getPanelState("killfeed").detached).toBe(false);
  });

  it("shows the hitbox layer toggles while hitbox debug is on", () => {
    render(<HudOverlay {...props()} />);
    expect(screen.queryByTestId("hitbox-bar")).toBeNull();
    act(() => usePlaygroundStore.getState().setDebugOverlays({ hitbox: true } as never));
    expect(screen.getByTestId("hitbox-bar").textContent).toBe("TriggerPhysicsPathsMissVelPktFXInteract");
    fireEvent.click(screen.getByText("Paths"));
    expect((usePlaygroundStore.getState().debugOverlays as { hitboxLayers?: unknown }).hitboxLayers).toEqual({ paths: true });
    act(() => usePlaygroundStore.getState().setDebugOverlays({ hitbox: false } as never));
  });
});
