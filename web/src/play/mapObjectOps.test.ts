import { describe, expect, it } from "vitest";
import { LioType, type LioEntry } from "../formats/lio";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import { interactWithMapObject, installMapObjects, mapObjectsOf } from "./mapObjectOps";

const entry = (type: number, id: number, x: number, y: number, typeData: Record<string, unknown>): LioEntry => ({
  general: { type, version: "", id, name: "", offsetX: x, offsetY: y, width: 32, height: 32, relativeId: 0, huntFrequency: 0 },
  typeData, rawLine: "",
});

function world() {
  const w = createGameWorld(() => 0, mulberry32(5));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), null);
  return w;
}

describe("map objects in the game world", () => {
  it("a portal warps the player once per entry; the handle's server switch changes doors without a message", () => {
    const w = world();
    const sent: string[] = [];
    const doorTile = 36 * 100 + 36;
    w.level!.physics[doorTile] = 30;
    installMapObjects(w, [
      entry(LioType.Portal, 1, 400, 400, { destinationWarpGroup: 3, frequency: -1 }),
      entry(LioType.WarpField, 2, 1000, 1000, { warpGroup: 3, warpMode: 1 }),
      entry(LioType.Door, 4, 600, 600, { physicsWidth: 1, physicsHeight: 1 }),
      entry(LioType.Switch, 5, 200, 200, { doorIds: [4], frequency: -1 }),
    ], { sendPlayerSwitch: (open, id) => sent.push(`switch ${id} ${open}`), log: (m) => sent.push(m) });
    const h = createGameHandle(w);
    w.readAlias = () => "Ace";
    h.startRecording();
    const put = (x: number) => {
      w.player.body.x = w.player.body.prevX = x;
      w.player.body.y = w.player.body.prevY = 400;
    };
    put(360);
    stepGame(w, 16, 16, 16);
    put(400);
    stepGame(w, 16, 16, 32);
    const p = w.player.body;
    expect(Math.abs(p.x - 1000)).toBeLessThanOrEqual(12);
    expect(Math.abs(p.y - 1000)).toBeLessThanOrEqual(12);
    expect(h.stopRecording()!.events).toEqual([expect.objectContaining({ type: "portal", killerName: "Ace", action: "warp" })]);
    expect(w.level!.physics[doorTile]).toBe(30);
    h.setNetSwitchState(5, true);
    expect(mapObjectsOf(w)!.doors[0].isOpen).toBe(true);
    expect(w.level!.physics[doorTile]).toBe(0);
    h.setNetSwitchState(5, false);
    expect(w.level!.physics[doorTile]).toBe(30);
    expect(sent.filter((m) => !m.startsWith("[LIO Sprites]"))).toEqual([]);
  });

  it("a full ground-item list replaces the server items; a single entry is added; quantity 0 removes", () => {
    const w = world();
    const h = createGameHandle(w);
    const drop = (dropId: number) => ({ dropId, itemId: 1, x: 10, y: 10, quantity: 2, createdAt: 0 });
    h.setNetGroundItems([drop(1), drop(2)]);
    h.setNetGroundItems([drop(3)]);
    h.setNetGroundItems([drop(2), drop(4)]);
    expect(w.serverItems.map((i) => i.id).sort()).toEqual([2, 4]);
    h.updateNetGroundItem(2, 0);
    h.updateNetGroundItem(4, 1);
    expect(w.serverItems).toEqual([expect.objectContaining({ id: 4, quantity: 1, source: "server" })]);
    // the session's form: posX / posY
    h.setNetGroundItems([{ dropId: 8, itemId: 3, posX: 40, posY: 50, quantity: 2 }, { dropId: 9, itemId: 3, posX: 60, posY: 70, quantity: 1 }]);
    expect(w.serverItems.map((i) => [i.id, i.x, i.y])).toEqual([[8, 40, 50], [9, 60, 70]]);
  });
});

describe("warps of the handle", () => {
  it("random and team-spawn warps move a living player in a warpable vehicle; a teleport never triggers a portal", () => {
    const w = world();
    installMapObjects(w, [
      entry(LioType.WarpField, 1, 800, 800, { warpGroup: 1, warpMode: 0 }),
      entry(LioType.Portal, 2, 800, 800, { destinationWarpGroup: 1 }),
    ]);
    const h = createGameHandle(w);
    stepGame(w, 16, 16, 16);
    expect(h.warpToTeamSpawn()).toBe(true);
    expect(Math.abs(w.player.body.x - 800)).toBeLessThanOrEqual(12);
    const before = { x: w.player.body.x, y: w.player.body.y };
    stepGame(w, 16, 16, 32);
    expect(Math.hypot(w.player.body.x - before.x, w.player.body.y - before.y)).toBeLessThan(2);
    // a teleport by another operation is also judged without triggering
    h.warpToPosition(200, 200);
    stepGame(w, 16, 16, 48);
    h.warpToPosition(800, 800);
    stepGame(w, 16, 16, 64);
    expect([Math.round(w.player.body.x), Math.round(w.player.body.y)]).toEqual([800, 800]);
    expect(h.randomWarp()).toBe(true);
    w.vehicle = { isWarpable: false };
    expect(h.isInNonWarpableVehicle()).toBe(true);
    expect(h.randomWarp()).toBe(false);
    expect(h.warpToTeamSpawn()).toBe(false);
  });
});

describe("interaction", () => {
  it("Space toggles the switch ahead (with its message when connected) and picks up a hide's item", () => {
    const w = world();
    const sent: string[] = [];
    const added: number[] = [];
    w.callbacks.addToInventory = (id, q) => added.push(id, q);
    installMapObjects(w, [
      entry(LioType.Switch, 5, 240, 20, { doorIds: [], frequency: -1 }),
      entry(LioType.Hide, 6, 240, 300, { hideId: 4, hideQuantity: 3, initialCount: 1 }),
    ], { sendPlayerSwitch: (open, id) => sent.push(`${id}:${open}`), playUiSound: (n) => sent.push(`ui:${n}`) });
    w.config.netConnected = true;
    w.player.body.x = 240;
    w.player.body.y = 80;
    w.player.body.displayAimAngle = -Math.PI / 2;
    expect(interactWithMapObject(w)).toBe("switch:5");
    expect(sent).toEqual(["5:true"]);
    expect(interactWithMapObject(w)).toBeNull(); // cooldown
    w.config.netConnected = false;
    w.player.body.y = 250;
    w.player.body.displayAimAngle = Math.PI / 2;
    expect(interactWithMapObject(w)).toBe("hide:6");
    expect(added).toEqual([4, 3]);
    expect(sent).toEqual(["5:true", "ui:pickup"]); // the interface's pickup sound
    w.player.alive = false;
    expect(interactWithMapObject(w)).toBeNull();
  });
});

describe("map object sprites at install", () => {
  it("objects without a graphic are counted in one warning", () => {
    const w = world();
    const log: string[] = [];
    const g = { blobName: "doors", blobId: "door1", lightPermutation: 0, paletteOffset: 0, hue: 0, saturation: 0, value: 0, animationTime: 0 };
    installMapObjects(w, [
      entry(LioType.Door, 4, 600, 600, { graphic: g }),
      entry(LioType.Switch, 5, 200, 200, { switchGraphic: { ...g, blobName: "None" } }),
      entry(LioType.Hide, 6, 240, 300, { hideId: 77, initialCount: 1 }),
    ], { log: (m) => log.push(m), items: [{ id: 1 }] });
    expect(log).toEqual(["[LIO Sprites] SKIPPED 2 object(s) without a graphic: hide-6-0, switch-5"]);
  });
});

describe("doors and the vehicle's collision", () => {
  it("a switch that opens a door lets the vehicle drive through the door's tiles", () => {
    const w = world();
    for (let x = 10; x < 20; x++) w.level!.physics[20 * 100 + x] = 30;
    setLevel(w, w.level!, { physicalRadius: 8, lowZ: 0, highZ: 64 });
    const door = entry(LioType.Door, 4, 240, 328, { physicsWidth: 10, physicsHeight: 1 });
    door.general.width = 160;
    door.general.height = 16;
    installMapObjects(w, [door, entry(LioType.Switch, 5, 240, 400, { doorIds: [4], frequency: -1 })], { log: () => {} });
    const drive = (from: number, ms: number) => {
      w.player.body.x = w.player.body.prevX = 240;
      w.player.body.y = w.player.body.prevY = from;
      w.player.input.forward = true;
      for (let t = 0; t < ms; t += 16) stepGame(w, 16, 16, w.nowMs + 16);
      return w.player.body.y;
    };
    // closed: stopped below the wall row (320..336)
    expect(drive(380, 3000)).toBeGreaterThan(336);
    // through the switch: the door opens and the vehicle passes
    expect(drive(440, 3000)).toBeLessThan(300);
    expect(mapObjectsOf(w)!.doors[0].isOpen).toBe(true);
  });
});

describe("class logic of map objects", () => {
  it("a switch, a portal's destination fields and a parked vehicle follow the player's class", () => {
    const w = world();
    let classId = 2;
    const hide = entry(LioType.Hide, 9, 700, 400, { hideId: -8, initialCount: 1 });
    hide.general.width = hide.general.height = 2;
    installMapObjects(w, [
      entry(LioType.Switch, 5, 200, 400, { doorIds: [], frequency: -1, skillLogic: "%3" }),
      entry(LioType.Portal, 6, 400, 400, { destinationWarpGroup: 1 }),
      entry(LioType.WarpField, 7, 1000, 200, { warpGroup: 1, warpMode: 0, skillLogic: "%3" }),
      entry(LioType.WarpField, 8, 1000, 1200, { warpGroup: 1, warpMode: 0 }),
      hide,
    ], { holder: () => ({ classId }), vehicles: [{ id: 8, type: 2, name: "Buggy", skillLogic: "%3" }], log: () => {} });
    const h = createGameHandle(w);
    const walk = (x: number, y: number) => {
      w.player.body.x = w.player.body.prevX = x;
      w.player.body.y = w.player.body.prevY = y;
      stepGame(w, 16, 16, w.nowMs + 16);
    };
    walk(150, 400);
    walk(200, 400);
    expect(mapObjectsOf(w)!.switches[0].isActive).toBe(false);
    walk(350, 400);
    walk(400, 400);
    expect(Math.round(w.player.body.y)).toBeGreaterThan(1100); // only the field without logic
    walk(700, 400);
    expect(h.enterVehicle()).toBeNull();
    classId = 3;
    expect(h.enterVehicle()).toBe("unoccupied-9-0");
    walk(150, 400);
    walk(200, 400);
    expect(mapObjectsOf(w)!.switches[0].isActive).toBe(true);
  });
});

describe("server flags", () => {
  it("owners and carriers come from the server's table; a remote carrier takes its flag along; an absent flag waits at home", async () => {
    const { createDummy } = await import("./dummies");
    const w = world();
    installMapObjects(w, [entry(LioType.Flag, 1, 100, 100, {}), entry(LioType.Flag, 2, 300, 300, {}), entry(LioType.Flag, 3, 500, 500, {})], { log: () => {} });
    const ann = createDummy("Ann", 800, 900, "enemy");
    ann.isNetPlayer = true;
    ann.netPlayerId = 7;
    w.dummies.list.push(ann);
    const h = createGameHandle(w);
    h.setNetFlags([
      { flag_id: 1, carrier_id: 7, pos_x: 0, pos_y: 0, team_id: 2 },
      { flag_id: 2, carrier_id: -1, pos_x: 350, pos_y: 360, team_id: 1 },
    ], 4);
    const [f1, f2, f3] = mapObjectsOf(w)!.flags;
    expect(f1).toMatchObject({ isCarried: true, ownerTeam: 2, x: 800, y: 900, carriedByBotIdx: -2 });
    expect(f2).toMatchObject({ isCarried: false, ownerTeam: 1, x: 350, y: 360 });
    expect(f3).toMatchObject({ netInactive: true, x: 500, y: 500 });
  });
});

describe("portal destinations", () => {
  it("a destination inside a wall moves to a free point of the field (or 48 px aside)", () => {
    const w = world();
    // the field lies in a wall; a free band starts 48 px to the right of it
    for (let y = 55; y < 70; y++) for (let x = 55; x < 70; x++) w.level!.physics[y * 100 + x] = 30;
    for (let y = 55; y < 70; y++) for (let x = 64; x < 67; x++) w.level!.physics[y * 100 + x] = 0;
    setLevel(w, w.level!, { physicalRadius: 8, lowZ: 0, highZ: 64 });
    const field = entry(LioType.WarpField, 2, 992, 1000, { warpGroup: 3, warpMode: 1 });
    field.general.width = field.general.height = 8;
    const flashes: number[][] = [];
    installMapObjects(w, [entry(LioType.Portal, 1, 400, 400, { destinationWarpGroup: 3 }), field], { log: () => {}, onWarpFlash: (x, y) => flashes.push([x, y]) });
    w.player.body.x = w.player.body.prevX = 360;
    w.player.body.y = w.player.body.prevY = 400;
    stepGame(w, 16, 16, 16);
    w.player.body.x = w.player.body.prevX = 400;
    stepGame(w, 16, 16, 32);
    expect(Math.floor(w.player.body.x / 16)).toBe(64);
    expect(flashes).toHaveLength(1);
  });
});
