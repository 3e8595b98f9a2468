import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BotInspector } from "./BotInspector";
import { BotInventoryColumn } from "./BotInventoryColumn";
import { BotRosterChips } from "./BotRosterChips";
import type { SnapshotBot, SnapshotFeed } from "./snapshotFeed";

const feed = vi.hoisted(() => ({ next: null as null | (() => Promise<SnapshotFeed>) }));
vi.mock("./snapshotSource", () => ({ defaultSnapshotSource: () => feed.next!() }));

const bots: SnapshotBot[] = [
  { alias: "Ada", alive: true, ghost: false, skill: "Marine", hp: 90, energy: 400, cash: 2500, team: 1, build: { setup: "rifle" }, inventory: [{ id: 1, qty: 1, innate: false, band: 1, name: "Rifle", cat: "white", on: false, ammo: 30 }] },
  { alias: "Bo", alive: false, ghost: false, skill: null, hp: 0, energy: 0, cash: 0, team: 2, inventory: [] },
];

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const settle = () => act(async () => {});

describe("bot inspector views", () => {
  it("polls at once and every 2 s, and shows why nothing is there yet", async () => {
    let calls = 0;
    feed.next = async () => (calls++, { ts: 0, bots: [] });
    render(<BotInspector serverDir={null} />);
    expect(screen.getByText("first poll in flight…")).toBeTruthy();
    await settle();
    expect(screen.getByText("polling OK (1 checks, nothing yet)")).toBeTruthy();
    expect(screen.getByText("OS-process bots write their state every 2s once launched.")).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(2000));
    expect(calls).toBe(2);
    feed.next = () => Promise.reject("no server folder");
    await act(async () => vi.advanceTimersByTime(2000));
    expect(screen.getByText("snapshot poll failing: no server folder")).toBeTruthy();
  });

  it("lists the bots, marks a stale feed and opens a bot's inventory", async () => {
    feed.next = async () => ({ ts: Date.now() - 9000, bots });
    render(<BotInspector serverDir="/srv" />);
    await settle();
    expect(screen.getByText("feed stale — swarm exiting?")).toBeTruthy();
    expect(screen.getByText("click a bot to inspect its inventory")).toBeTruthy();
    fireEvent.click(screen.getByText("Ada"));
    expect(screen.getByText("Marine · rifle")).toBeTruthy();
    expect(screen.getAllByTestId("bot-inventory-row")).toHaveLength(1);
    fireEvent.click(screen.getByText("Bo"));
    expect(screen.getByText("inventory empty (or not yet synced)")).toBeTruthy();
  });

  it("selects a bot from the roster chips for the inventory column, and keeps the chosen look for the next mount", async () => {
    feed.next = async () => ({ ts: Date.now(), bots });
    render(
      <>
        <BotRosterChips serverDir={null} />
        <BotInventoryColumn serverDir={null} />
      </>,
    );
    await settle();
    expect(screen.getByText("click a bot — its inventory opens on the right")).toBeTruthy();
    // Until a bot is chosen the column shows the first.
    expect(screen.getByTestId("bot-inventory-column").textContent).toContain("Marine · hp 90 · en 400 · $2,500");
    fireEvent.click(screen.getAllByTestId("bot-chip")[1]);
    expect(screen.getByText("Bo · DEAD")).toBeTruthy();
    expect(screen.getByText("no class · hp 0 · en 0 · $0")).toBeTruthy();
    fireEvent.click(screen.getByText("legacy ui"));
    expect(localStorage.getItem("botInspector.variant")).toBe("legacy");
    cleanup();
    render(<BotInspector serverDir={null} />);
    await settle();
    expect(screen.getByText("new ui")).toBeTruthy();
  });
});
