import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { turretOf } from "../game/world/hideVehicles";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel } from "./gameWorld";
import { installMapObjects } from "./mapObjectOps";
import { attach } from "./mapObjectState";
import { openProduceMenu, produceMenuKey, produceMenuOpen } from "./produceOps";

const products = [
  { title: "Upgrade", productToCreate: 30, cost: 0 },
  { title: "Expensive", productToCreate: 31, cost: 500 },
  {},
  { title: "Shield", productToCreate: 32, cost: 10 },
];
const FACTORY = { id: 9, type: 5, name: "Factory", hitpoints: 300, products };

function setup(connected: boolean) {
  const w = createGameWorld(() => 0, mulberry32(4));
  w.config.playgroundMode = true;
  w.config.netConnected = connected;
  setLevel(w, emptyLevel(100, 100), { id: 1 });
  const sent: [number, number][] = [];
  installMapObjects(w, [], { vehicles: [FACTORY], items: [], sendPlayerProduce: (v, i) => sent.push([v, i]) });
  const a = attach(w);
  const t = turretOf(FACTORY, a.catalog, { key: "f", type: 9, x: 300, y: 300, playerSide: true, netTeamId: 0, hideId: -9, spawn: null });
  t.netVehicleId = connected ? 77 : -1;
  a.hv.turrets.push(t);
  w.player.body.x = 340;
  w.player.body.y = 300;
  w.stats.cash = 100;
  return { w, h: createGameHandle(w), sent, t };
}

describe("produce menu", () => {
  it("lists a nearby friendly production turret's products with their keys and what the player can afford", () => {
    const { h, w, t } = setup(true);
    const menu = h.getNearbyProduceMenu()!;
    expect(menu).toMatchObject({ name: "Factory", netVehicleId: 77 });
    expect(menu.products.map((p) => [p.key, p.title, p.usable])).toEqual([["1", "Upgrade", true], ["2", "Expensive", false], ["4", "Shield", true]]);
    expect(h.getTurretAllProducts(77)).toHaveLength(16);
    expect(h.getProduceMenuAt(310, 300)?.name).toBe("Factory");
    expect(h.getProduceMenuAt(400, 300)).toBeNull();
    w.player.body.x = 500;
    expect(h.getNearbyProduceMenu()).toBeNull();
    w.player.body.x = 340;
    t.playerSide = false;
    expect(h.getNearbyProduceMenu()).toBeNull();
  });

  it("Space opens it for the playground; a key picks a usable product for the zone and closes it", () => {
    const { w, h, sent } = setup(true);
    expect(openProduceMenu(w)).toBe(false); // nobody listens yet
    const shown: (string | null)[] = [];
    h.setProduceMenuCallback((m) => shown.push(m ? m.name : null));
    expect(openProduceMenu(w)).toBe(true);
    expect(produceMenuKey(w, "Digit2")).toBe(false); // too expensive: nothing happens, the menu stays
    expect(produceMenuOpen(w)).toBe(true);
    expect(produceMenuKey(w, "Digit4")).toBe(true);
    expect(sent).toEqual([[77, 3]]);
    expect(shown).toEqual(["Factory", null]);
    openProduceMenu(w);
    produceMenuKey(w, "Space");
    expect(sent).toEqual([[77, 3], [77, 0]]);
    openProduceMenu(w);
    expect(produceMenuKey(w, "Escape")).toBe(true);
    expect(produceMenuOpen(w)).toBe(false);
    expect(sent).toHaveLength(2);
  });

  it("offline nothing is sent", () => {
    const { w, h, sent } = setup(false);
    h.setProduceMenuCallback(() => {});
    openProduceMenu(w);
    produceMenuKey(w, "Digit1");
    expect(sent).toEqual([]);
    expect(produceMenuOpen(w)).toBe(false);
  });
});

describe("produce menu and repair picker keys on the canvas", () => {
  it("Space opens the menu, a product key picks and does not reach other key handlers", async () => {
    const { attachInteractKey } = await import("./canvasInput");
    const { w, h, sent } = setup(true);
    h.setProduceMenuCallback(() => {});
    const target = new EventTarget();
    const detach = attachInteractKey(w, target as unknown as Window);
    const later: string[] = [];
    target.addEventListener("keydown", (e) => later.push((e as KeyboardEvent).code), true);
    const key = (code: string) => target.dispatchEvent(new KeyboardEvent("keydown", { code, cancelable: true }));
    key("Space");
    expect(produceMenuOpen(w)).toBe(true);
    key("Digit1");
    expect(sent).toEqual([[77, 0]]);
    expect(later).toEqual(["Space"]);
    key("Digit1");
    expect(later).toEqual(["Space", "Digit1"]);
    detach();
  });
});
