import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { BotHost, BotHostState } from "../bots/botHost";
import { IDLE_STATE } from "../bots/remoteBotHost";
import { BotHostPage } from "./BotHostRunner";

function host(state: BotHostState, detail: unknown): BotHost {
  return {
    subscribe: (l) => {
      l(state);
      return () => {};
    },
    snapshot: () => state,
    launch: async () => {},
    stop: async () => {},
    inspect: vi.fn(async () => detail),
    connectedCount: () => 1,
  };
}

const events = { listen: async () => () => {}, emit: async () => {} };
const bot = { alias: "Bot1", connected: true, alive: true, ghost: false, vehicleTypeId: 3, x: 1, y: 2, hp: 40, team: 1, brain: "hunt", skill: null, defaultVehicle: true };

describe("bot host page", () => {
  it("shows the header, the error, the roster and a bot's detail on click", async () => {
    const state: BotHostState = { ...IDLE_STATE, status: "running", requested: 2, bots: [bot], error: "Bot2: login REJECTED: full", log: ["a", "b"] };
    const detail = { skill: "Marine", vehicleTypeId: 3, team: 1, persona: "calm", alive: true, hp: 40, inventory: [{ id: 5, qty: 2, name: "Rifle", cat: "green" }], enemies: [{ d: 120.4, hp: 30 }] };
    render(<BotHostPage host={host(state, detail)} events={events} />);
    expect(screen.getByText("bot host — swarm runs here, off the game window's thread · running · 1/2 connected")).toBeTruthy();
    expect(screen.getByText("error: Bot2: login REJECTED: full")).toBeTruthy();
    expect(screen.getByText("Bot1 ⚠ no class")).toBeTruthy();
    expect(screen.getByText("40hp")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Bot1 ⚠ no class")));
    expect(await screen.findByText("2×Rifle")).toBeTruthy();
    expect(screen.getByText("nearest enemy 120px (30hp) · 1 in sight")).toBeTruthy();
  });
});
