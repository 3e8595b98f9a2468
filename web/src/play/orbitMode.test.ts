import { describe, expect, it } from "vitest";
import { makeOrder } from "../game/botAi/orders";
import { mulberry32 } from "../game/random";
import { createPlaygroundStore } from "../stores/playgroundStore";
import { createDummy } from "./dummies";
import { createGameWorld, stepGame } from "./gameWorld";
import { attachOrbitMode } from "./orbitMode";

describe("orbit mode", () => {
  it("standing dummies circle the player at their distance; ordered ones and remote players stay; off stops it", () => {
    const store = createPlaygroundStore();
    const w = createGameWorld(() => 0, mulberry32(1));
    w.player.body.x = w.player.body.y = 500;
    const still = createDummy("A", 600, 500);
    const busy = createDummy("B", 400, 500);
    busy.orderQueue.push(makeOrder("hold", 100, 0, { targetX: 400, targetY: 500 }));
    const remote = createDummy("C", 500, 600);
    remote.isNetPlayer = true;
    w.dummies.list.push(still, busy, remote);
    const off = attachOrbitMode(w, store);
    stepGame(w, 16, 16, 16);
    expect([still.body.x, still.body.y]).toEqual([600, 500]);
    store.getState().toggleOrbit();
    const speed = store.getState().cinematicCamera.orbitSpeed;
    for (let t = 32; t <= 1032; t += 50) stepGame(w, 50, 50, t);
    expect(Math.hypot(still.body.x - 500, still.body.y - 500)).toBeCloseTo(100, 6);
    expect(still.orbitAngle).toBeCloseTo(speed * 1.05, 6);
    expect([busy.body.x, remote.body.y]).toEqual([400, 600]);
    store.getState().toggleOrbit();
    const x = still.body.x;
    stepGame(w, 50, 50, 2000);
    expect(still.body.x).toBe(x);
    off();
  });
});
