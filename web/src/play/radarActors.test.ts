import { describe, expect, it } from "vitest";
import { addDummy, createDummy } from "./dummies";
import { createGameWorld } from "./gameWorld";
import { radarActorsOf } from "./radarActors";
import { radarMarkers } from "../render/world/radarDraw";

describe("radar actors", () => {
  it("the player and the living, seen dummies with their vehicles; spectators see the hidden ones too", () => {
    const w = createGameWorld(() => 0);
    const mate = createDummy("Mate", 10, 10, "player");
    mate.vehicleId = 7;
    const hidden = createDummy("Lurker", 20, 20, "enemy");
    hidden.losVisible = false;
    const dead = createDummy("Gone", 30, 30, "enemy");
    dead.alive = false;
    for (const d of [mate, hidden, dead]) addDummy(w.dummies, d);
    const vehicles = new Map([[7, { friendlyRadarColor: 0x0000ff }]]);
    const markers = radarMarkers(radarActorsOf(w, (id) => vehicles.get(id)), { size: 2 });
    expect(markers.map((m) => m.colour)).toEqual(["#22c55e", "#0000ff"]);
    w.config.spectator = true;
    expect(radarActorsOf(w, () => null).map((a) => a.name)).toContain("Lurker");
  });
});
