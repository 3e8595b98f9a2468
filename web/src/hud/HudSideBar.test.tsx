import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { usePlaygroundStore } from "../stores/useGameStores";
import { draggedSideBarWidth } from "./hudLayout";
import { HudSideBar } from "./HudSideBar";
import { HudTickers } from "./HudTickers";

afterEach(cleanup);

describe("HUD side bar", () => {
  it("holds the count, tickers, menu and the docked parts, and swaps its edge", () => {
    const onMenu = vi.fn();
    const events: unknown[] = [];
    const listen = (e: Event) => events.push((e as CustomEvent).detail);
    window.addEventListener("hud-dock-side", listen);
    const side = usePlaygroundStore.getState().morvaskHud.panels.dockSide ?? "right";
    render(
      <HudSideBar
        playerCount={3}
        playerList={<div>LIST</div>}
        tickers={<HudTickers tickers={() => [{ position: 1, text: "Red=4  Blue=2" }] as never} offlineScore={() => ({ teamNames: ["Titan Militia", "Collective Evil"], teamKills: [1, 0], kills: 2, deaths: 1 })} />}
        inventory={<div>INV</div>}
        onMenu={onMenu}
      />,
    );
    const bar = screen.getByTestId("hud-sidebar");
    expect(bar.textContent).toMatch(/Players: 3.*LIST.*Red=4  Blue=2.*Personal Score: Kills=2  Deaths=1.*MENU.*INV/);
    expect(screen.getByTestId("hud-tickers").textContent).not.toContain("Titan Militia");
    fireEvent.click(screen.getByText("MENU"));
    expect(onMenu).toHaveBeenCalled();
    fireEvent.click(screen.getByTitle("Swap dock side"));
    const swapped = side === "right" ? "left" : "right";
    expect(bar.dataset.side).toBe(swapped);
    expect(events).toEqual([expect.objectContaining({ side: swapped })]);
    window.removeEventListener("hud-dock-side", listen);
  });

  it.each([
    [240, -60, "right", 300],
    [240, -60, "left", 180],
    [240, 400, "right", 100],
    [240, 400, "left", 500],
  ] as const)("a width of %d dragged by %d docked %s becomes %d", (start, dx, side, width) => {
    expect(draggedSideBarWidth(start, dx, side)).toBe(width);
  });
});
