import { beforeEach, describe, expect, it } from "vitest";
import { createPlaygroundStore, DEBUG_KEY, DUMMY_KEY, HUD_KEY, PANELS_KEY, readPanels, repairDummyConfig, type DockSideDetail } from "./playgroundStore";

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

describe("item editor layout, weapon test and HUD", () => {
  it("keeps the stored order of known sections, drops unknown ones and appends new defaults", async () => {
    const { DEFAULT_SECTIONS, LAYOUT_KEY } = await import("./playgroundStore");
    localStorage.setItem(
      LAYOUT_KEY,
      JSON.stringify({ version: 1, sections: [{ id: "firing", colSpan: 12 }, { id: "retired", colSpan: 3 }, { id: "general", colSpan: 2 }] }),
    );
    const sections = createPlaygroundStore().getState().sections;
    expect(sections.slice(0, 3)).toEqual([
      { id: "firing", colSpan: 12 },
      { id: "general", colSpan: 2 },
      { id: "economics", colSpan: 4 },
    ]);
    expect(sections).toHaveLength(DEFAULT_SECTIONS.length);
    localStorage.setItem(LAYOUT_KEY, JSON.stringify({ version: 2, sections: [{ id: "firing", colSpan: 12 }] }));
    expect(createPlaygroundStore().getState().sections[0]).toEqual({ id: "general", colSpan: 4 });
  });

  it("moves a section to its target's place and saves the layout at once; unreadable JSON gives the default", async () => {
    const { DEFAULT_SECTIONS, LAYOUT_KEY, SIZE_KEYS } = await import("./playgroundStore");
    localStorage.setItem(LAYOUT_KEY, "{not json");
    const store = createPlaygroundStore();
    expect(store.getState().sections).toEqual(DEFAULT_SECTIONS);
    const ids = () => store.getState().sections.slice(0, 4).map((s) => s.id);
    store.getState().reorderSections("advanced", "general");
    expect(ids()).toEqual(["advanced", "general", "economics", "item-graphics"]);
    store.getState().reorderSections("advanced", "economics");
    expect(ids()).toEqual(["general", "economics", "advanced", "item-graphics"]);
    store.getState().reorderSections("advanced", "no-such-section");
    expect(JSON.parse(localStorage.getItem(LAYOUT_KEY)!).sections.slice(0, 3).map((s: { id: string }) => s.id)).toEqual(["general", "economics", "advanced"]);
    store.getState().setDescHeight(90);
    expect(localStorage.getItem(SIZE_KEYS.descHeight)).toBe("90");
  });

  it("reads sizes only as positive integers, floors only as four, and removes what is set to none", async () => {
    const { SIZE_KEYS, FLOORS_KEY } = await import("./playgroundStore");
    localStorage.setItem(SIZE_KEYS.descHeight, "120");
    localStorage.setItem(SIZE_KEYS.gfxLabelWidth, "-5");
    localStorage.setItem(FLOORS_KEY, JSON.stringify([{ bloName: "a", blobId: "b" }]));
    const store = createPlaygroundStore();
    expect(store.getState()).toMatchObject({ descHeight: 120, gfxLabelWidth: null });
    expect(store.getState().weaponTestFloors).toEqual(Array(4).fill({ bloName: "", blobId: "" }));
    store.getState().setEditorSize("descHeight", null);
    expect(localStorage.getItem(SIZE_KEYS.descHeight)).toBeNull();
  });

  it("merges the stored HUD over its defaults, panels apart, and cycles the player list", async () => {
    const { HUD_KEY, nextPlayerListStage } = await import("./playgroundStore");
    localStorage.setItem(HUD_KEY, JSON.stringify({ visible: false, panels: { radarZoom: 2 } }));
    const store = createPlaygroundStore();
    expect(store.getState().morvaskHud).toMatchObject({ visible: false, panels: { radarZoom: 2, inventoryWidth: 240 } });
    store.getState().setRadarExpandedOpacity(3);
    expect(JSON.parse(localStorage.getItem(HUD_KEY)!).panels.radarExpandedOpacity).toBe(1);
    store.getState().togglePlayerList(false, false, false);
    expect(store.getState().morvaskHud.panels).toMatchObject({ playerListHideStage: 1, playerListVisible: true });
    store.getState().togglePlayerList(false, false, false);
    expect(store.getState().morvaskHud.panels).toMatchObject({ playerListHideStage: 0 });
    expect([
      nextPlayerListStage(0, true, false, false),
      nextPlayerListStage(2, true, false, false),
      nextPlayerListStage(0, false, true, true),
      nextPlayerListStage(1, false, true, false),
      nextPlayerListStage(2, false, false, false),
    ]).toEqual([2, 0, 2, 2, 0]);
  });
});

describe("camera slots and per-level routes", () => {
  it("removing a slot keeps the active index in range and follows its target; zoom can be synchronised", () => {
    const store = createPlaygroundStore();
    store.getState().addCamSlot(5, "five");
    store.getState().addCamSlot(6, "six");
    store.getState().setActiveCamSlot(2);
    expect(store.getState().spectatorFollowTarget).toBe(6);
    store.getState().removeCamSlot(2);
    expect(store.getState()).toMatchObject({ spectatorActiveCamSlot: 1, spectatorFollowTarget: 5 });
    store.getState().setCamSlotZoom(0, 2);
    expect(store.getState().spectatorCamSlots.map((s) => s.zoom)).toEqual([2, 1]);
    store.getState().toggleCamSyncZoom();
    store.getState().setCamSlotZoom(0, 3);
    expect(store.getState().spectatorCamSlots.map((s) => s.zoom)).toEqual([3, 3]);
  });

  it("keeps routes per lower-case level name and repairs them when loaded", async () => {
    const { LVL_KEYS } = await import("./playgroundStore");
    const store = createPlaygroundStore();
    localStorage.setItem(LVL_KEYS.waypoints + "duel.lvl", JSON.stringify([{ x: 1, y: 1 }]));
    expect(store.getState().loadWaypointsForLvl("Duel.LVL")).toEqual({ enemy: [{ x: 1, y: 1, id: 0, next: null }], player: [] });
    expect(store.getState().loadWaypointsForLvl("none.lvl")).toEqual({ enemy: [], player: [] });
    store.getState().saveRoleRoutesForLvl("Duel.lvl", { enemy: { a: 1 }, player: {} });
    expect(store.getState().loadRoleRoutesForLvl("duel.lvl")).toEqual({ enemy: { a: 1 }, player: {} });
    expect(store.getState().loadFlagWaypointsForLvl("duel.lvl")).toEqual({ enemy: null, player: null });
  });
});

describe("playground session and HUD layout operations", () => {
  it("keeps at most one placement mode on", () => {
    const s = createPlaygroundStore().getState;
    s().setWaypointPlacementMode(true);
    s().setRoleRoutePlacementMode(true);
    expect([s().waypointPlacementMode, s().flagWaypointPlacementMode, s().roleRoutePlacementMode]).toEqual([false, false, true]);
    s().setFlagWaypointPlacementMode(true);
    s().setFlagWaypointPlacementMode(false);
    expect([s().waypointPlacementMode, s().flagWaypointPlacementMode, s().roleRoutePlacementMode]).toEqual([false, false, false]);
  });

  it("clamps the docked opacity and hands it to both floating panels", () => {
    const applied: [string, number][] = [];
    const s = createPlaygroundStore({ floatingPanelOpacity: (id, o) => void applied.push([id, o]) }).getState;
    s().setDockedOpacity(0.05);
    expect(s().morvaskHud.panels.dockedOpacity).toBe(0.15);
    s().setDockedOpacity(3);
    expect(applied).toEqual([["inventory", 0.15], ["playerlist", 0.15], ["inventory", 1], ["playerlist", 1]]);
    expect(JSON.parse(localStorage.getItem(HUD_KEY)!).panels.dockedOpacity).toBe(1);
  });

  it("swaps the dock side, saves it and tells the window", () => {
    const seen: DockSideDetail[] = [];
    const s = createPlaygroundStore({ dockSideChanged: (d) => void seen.push(d) }).getState;
    s().setInventorySize({ inventoryWidth: 300, radarWidth: 200 });
    s().toggleDockSide();
    s().toggleDockSide();
    expect(seen).toEqual([
      { side: "left", colWidth: 300, radarWidth: 200, radarDocked: true },
      { side: "right", colWidth: 300, radarWidth: 200, radarDocked: true },
    ]);
    expect(createPlaygroundStore().getState().morvaskHud.panels.dockSide).toBe("right");
  });

  it("persists the HUD toggles and closes the panel", () => {
    const s = createPlaygroundStore().getState;
    s().toggleMorvaskHud();
    s().toggleRadarExpanded();
    s().setRadarZoom(6);
    s().togglePanel("map");
    s().closePanel();
    const again = createPlaygroundStore().getState();
    expect(again.morvaskHud.visible).toBe(false);
    expect(again.morvaskHud.panels).toMatchObject({ radarExpanded: true, radarZoom: 6 });
    expect(again.playgroundPanels.activePanel).toBeNull();
  });

  it("ignores an equal chat input rectangle", () => {
    const store = createPlaygroundStore();
    let changes = 0;
    store.subscribe(() => changes++);
    store.getState().setLegacyChatInputRect({ left: 1, top: 2, width: 3, height: 4 });
    store.getState().setLegacyChatInputRect({ left: 1, top: 2, width: 3, height: 4 });
    expect(changes).toBe(1);
  });

  it("moves the inventory selection within the count", () => {
    const s = createPlaygroundStore().getState;
    s().moveInventorySelection(-1, 5);
    expect(s().selectedInventoryIndex).toBe(4);
    s().moveInventorySelection(3, 5);
    expect(s().selectedInventoryIndex).toBe(4);
    s().moveInventorySelection(-9, 5);
    expect(s().selectedInventoryIndex).toBe(0);
  });

  it("follows a net player across roster changes and forgets one who left", () => {
    const s = createPlaygroundStore().getState;
    s().setSpectatorFollow(2, 77);
    s().syncSpectatorFollowIndex((id) => (id === 77 ? 5 : null));
    expect([s().spectatorFollowTarget, s().spectatorFollowId]).toEqual([5, 77]);
    s().syncSpectatorFollowIndex(() => null);
    expect([s().spectatorFollowTarget, s().spectatorFollowId]).toEqual([null, null]);
  });

  it("replaces only the minimap of the loaded level", () => {
    const s = createPlaygroundStore().getState;
    s().updatePlaygroundMinimap({} as CanvasImageSource);
    expect(s().playgroundLvl).toBeNull();
    s().setPlaygroundLvl({ fileName: "a.lvl", minimapCanvas: null } as never);
    const canvas = {} as CanvasImageSource;
    s().updatePlaygroundMinimap(canvas);
    expect(s().playgroundLvl).toMatchObject({ fileName: "a.lvl", minimapCanvas: canvas });
  });

  it("resets the dummies with an empty damage log and summary", () => {
    const s = createPlaygroundStore().getState;
    s().pushDamageLog({ amount: 5 });
    s().updateCombatSummary({ dps: 12, visible: true });
    s().resetDummies();
    expect(s().dummyResetCounter).toBe(1);
    expect(s().damageLog).toEqual([]);
    expect(s().damageLogVersion).toBe(2);
    expect(s().combatSummary.visible).toBe(false);
  });
});
