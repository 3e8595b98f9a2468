import { describe, expect, it } from "vitest";
import { addDummy, createDummy } from "./dummies";
import { createGameWorld, stepGame } from "./gameWorld";
import { createGameHandle } from "./gameHandle";
import { setCombatItems } from "./combatSection";
import { ItemType } from "../formats/itm";
import { projectileDef } from "../game/projectileDef";
import { blipOfShot } from "../game/radarBlips";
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

describe("radar blips of the zone's shots", () => {
  function zone(item: Record<string, unknown>) {
    let now = 1000;
    const w = createGameWorld(() => now);
    const shot = { id: 10, itemType: ItemType.Projectile, muzzleVelocity: 600, ...item };
    w.defs.set(10, projectileDef(shot));
    setCombatItems(w, [shot]);
    const h = createGameHandle(w);
    const tick = (ms: number) => stepGame(w, 16, 16, (now += ms));
    tick(0);
    return { w, h, tick };
  }
  const blips = (w: ReturnType<typeof createGameWorld>) => radarMarkers(radarActorsOf(w, () => null), { size: 2 }).filter((m) => m.colour === "#ff8800");

  it("a shot whose item has a radar colour leaves a blip where it was fired for the item's lifetime; none without a colour", () => {
    const { w, h, tick } = zone({ radarColor: 0xff8800, aliveTime: 50 });
    h.spawnServerProjectile(300, 200, 20, 10, 0, 99);
    expect(blips(w)).toEqual([expect.objectContaining({ x: 300, y: 200 })]);
    tick(490);
    expect(blips(w)).toHaveLength(1);
    tick(20);
    expect(blips(w)).toEqual([]);
    const plain = zone({ aliveTime: 50 });
    plain.h.spawnServerProjectile(300, 200, 20, 10, 0, 99);
    expect(radarActorsOf(plain.w, () => null).filter((a) => a.name === undefined && a.vehicle)).toEqual([]);
  });

  it("an item without a lifetime shows its blip for 300 ticks", () => {
    expect(blipOfShot({ radarColor: 5 }, 1, 2, 100)).toEqual({ x: 1, y: 2, colour: 5, untilMs: 3100 });
    expect(blipOfShot({ radarColor: 0, aliveTime: 9 }, 1, 2, 100)).toBeNull();
  });
});
