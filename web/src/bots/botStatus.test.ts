import { describe, expect, it } from "vitest";
import { inspectionOf, statusOf, unspawnedState, type BotReportState } from "./botStatus";

const playing = (extra: Partial<BotReportState> = {}): BotReportState => ({
  ...unspawnedState("Bot1", "hunt", "Marine"),
  playerId: 3,
  team: 1,
  alive: true,
  x: 100,
  y: 100,
  ...extra,
});

describe("bot status and inspection", () => {
  it("inspects an unspawned bot as teamless with no enemies even when players are known", () => {
    const state = unspawnedState("Bot1", "hunt", null);
    state.players = [{ id: 9, team: 0, x: 10, y: 10, hp: 50, seenAtMs: 0 }];
    expect(inspectionOf(state, 0)).toMatchObject({ alias: "Bot1", team: -1, alive: false, enemies: [], build: { life: 0, primary: null, arsenal: [] } });
    expect(statusOf(state)).toMatchObject({ connected: false, team: -1, defaultVehicle: false });
  });

  it("lists the five nearest enemies seen in the last 3 s, nearest first", () => {
    const players = [
      { id: 3, team: 1, x: 0, y: 0, hp: 1, seenAtMs: 5000 },
      { id: 4, team: 1, x: 110, y: 100, hp: 1, seenAtMs: 5000 },
      { id: 5, team: -1, x: 101, y: 100, hp: 1, seenAtMs: 5000 },
      { id: 6, team: 2, x: 100, y: 100.5, hp: 1, seenAtMs: 1999 },
      ...[70, 10, 40, 30, 60, 50].map((dx, i) => ({ id: 10 + i, team: 0, x: 100 + dx, y: 100, hp: 80, seenAtMs: 2000 + i })),
    ];
    const enemies = inspectionOf(playing({ players }), 5000).enemies;
    expect(enemies.map((e) => e.d)).toEqual([10, 30, 40, 50, 60]);
    expect(enemies[0]).toEqual({ x: 110, y: 100, hp: 80, d: 10 });
  });

  it("flags the zone's default vehicle only while the class purchase is unconfirmed and not a ghost", () => {
    const cases: [Partial<BotReportState>, boolean][] = [
      [{ vehicleTypeId: 1, zoneDefaultVehicleId: 1 }, true],
      [{ vehicleTypeId: 1, zoneDefaultVehicleId: 1, classConfirmed: true }, false],
      [{ vehicleTypeId: 1, zoneDefaultVehicleId: 1, ghost: true }, false],
      [{ vehicleTypeId: 2, zoneDefaultVehicleId: 1 }, false],
      [{ vehicleTypeId: 0, zoneDefaultVehicleId: 0 }, false],
    ];
    for (const [extra, expected] of cases) expect(statusOf(playing(extra)).defaultVehicle).toBe(expected);
  });

  it("orders inventory rows by band", () => {
    const row = (id: number, band: number) => ({ id, qty: 1, innate: band === 0, band, name: `#${id}`, cat: "green" as const, on: false });
    const detail = inspectionOf(playing({ inventory: [row(1, 4), row(2, 1), row(3, 0), row(4, 2)] }), 0);
    expect(detail.inventory.map((r) => r.id)).toEqual([3, 2, 4, 1]);
  });
});
