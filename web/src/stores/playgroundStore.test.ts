import { beforeEach, describe, expect, it } from "vitest";
import { createPlaygroundStore, DEBUG_KEY, DUMMY_KEY, PANELS_KEY, readPanels, repairDummyConfig } from "./playgroundStore";

beforeEach(() => localStorage.clear());

describe("stored dummy configuration", () => {
  it("is repaired when read", () => {
    const config = repairDummyConfig({
      autoSpawnCount: 25,
      equippedWeaponId: 7,
      loadout: [],
      patrolWaypoints: [
        { x: 1, y: 2 },
        { x: 3, y: 4 },
      ],
      patrolWaypointCount: 0,
    });
    expect(config.autoSpawnCount).toBe(10);
    expect(config.loadout).toEqual([{ weaponId: 7, minRange: 0, maxRange: 9999, priority: 0 }]);
    expect(config.weaponSwitchMode).toBe("manual");
    expect(config.patrolWaypoints).toEqual({
      enemy: [
        { x: 1, y: 2, id: 0, next: 1 },
        { x: 3, y: 4, id: 1, next: null },
      ],
      player: [],
    });
    expect(config.patrolWaypointCount).toBe(20);
    expect(config.bannedWeaponIds).toEqual([]);
    expect(repairDummyConfig({ patrolWaypoints: "broken" }).patrolWaypoints).toEqual({ enemy: [], player: [] });
  });

  it("is written without its waypoints and read back repaired", () => {
    localStorage.setItem(DUMMY_KEY, JSON.stringify({ autoSpawnCount: 25, aiAggressiveness: 80 }));
    const store = createPlaygroundStore();
    expect(store.getState().dummyConfig).toMatchObject({ autoSpawnCount: 10, aiAggressiveness: 80 });
    store.getState().setDummyConfig({ aiFireEnabled: true });
    const saved = JSON.parse(localStorage.getItem(DUMMY_KEY)!);
    expect(saved).toMatchObject({ aiFireEnabled: true, autoSpawnCount: 10 });
    expect(saved).not.toHaveProperty("patrolWaypoints");
    expect(saved).not.toHaveProperty("flagWaypoints");
  });
});

describe("stored panels and overlays", () => {
  it.each([
    ["no record", undefined, null, { x: -1, y: -1 }],
    ["the oldest form", { topLeft: { x: 5, y: 5 }, activePanel: "map" }, null, { x: -1, y: -1 }],
    ["a form without an active panel", { panelPosition: { x: 5, y: 5 } }, null, { x: -1, y: -1 }],
    ["per-panel positions", { activePanel: "map", positions: { map: { x: 40, y: 50 } } }, "map", { x: 40, y: 50 }],
    ["a hidden per-panel position", { activePanel: "map", positions: { map: { x: -1, y: 50 } } }, "map", { x: -1, y: -1 }],
    ["the current form", { activePanel: "dummy", panelPosition: { x: 1, y: 2 } }, "dummy", { x: 1, y: 2 }],
  ])("%s", (_what, stored, activePanel, panelPosition) => {
    expect(readPanels(stored)).toEqual({ activePanel, panelPosition });
  });

  it("opening the playground opens the physics panel; overlays merge over their defaults", () => {
    localStorage.setItem(DEBUG_KEY, JSON.stringify({ showLOS: true, nameplateEnergyBarOpacity: 0.35 }));
    localStorage.setItem(PANELS_KEY, "{broken");
    const store = createPlaygroundStore();
    expect(store.getState().debugOverlays).toMatchObject({ showLOS: true, showGraphics: true, nameplateEnergyBarOpacity: 0.9 });
    store.getState().setPlaygroundOpen(true);
    expect(JSON.parse(localStorage.getItem(PANELS_KEY)!).activePanel).toBe("physics");
    store.getState().togglePanel("physics");
    expect(store.getState().playgroundPanels.activePanel).toBeNull();
  });
});

describe("cameras and selection", () => {
  it("adds at most six camera slots, the first being the main camera", () => {
    const store = createPlaygroundStore();
    store.getState().setSpectatorFollowTarget(3);
    for (let i = 0; i < 7; i++) store.getState().addCamSlot(i, `cam ${i}`);
    const slots = store.getState().spectatorCamSlots;
    expect(slots).toHaveLength(6);
    expect(slots[0]).toMatchObject({ label: "Main", targetIndex: 3 });
  });

  it("moves the selection within the list", () => {
    const store = createPlaygroundStore();
    store.getState().movePlayerSelection(-1, 4);
    expect(store.getState().selectedPlayerIndex).toBe(3);
    store.getState().movePlayerSelection(5, 4);
    expect(store.getState().selectedPlayerIndex).toBe(3);
    store.getState().movePlayerSelection(-9, 4);
    expect(store.getState().selectedPlayerIndex).toBe(0);
  });
});

describe("damage log", () => {
  it("keeps the newest 500 entries and counts every change", () => {
    const store = createPlaygroundStore();
    store.getState().pushDamageLogBatch(Array.from({ length: 498 }, (_, i) => i));
    store.getState().pushDamageLog(498);
    store.getState().pushDamageLogBatch([499, 500, 501]);
    expect(store.getState().damageLog).toHaveLength(500);
    expect(store.getState().damageLog[0]).toBe(2);
    expect(store.getState().damageLog.at(-1)).toBe(501);
    expect(store.getState().damageLogVersion).toBe(3);
  });
});
