import { beforeEach, describe, expect, it, vi } from "vitest";
import { ItemType, StartMode, type Item } from "../formats/itm";
import { ACCOUNT_IGNORE_KEY, createInventoryStore, IGNORE_KEY, STORE_KEY } from "./inventoryStore";
import { resetStoredReports } from "./persisted";

const item = (id: number, fields: Record<string, unknown> = {}): Item =>
  ({ _rawValues: [], itemType: ItemType.Projectile, version: 1, id, name: `item ${id}`, buyPrice: 100, sellPrice: 50, ...fields }) as Item;

beforeEach(() => {
  localStorage.clear();
  resetStoredReports();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("inventory store persistence", () => {
  it("persists only its chosen fields and reads them back", () => {
    const store = createInventoryStore();
    store.setState({ squadPassword: "secret", squadName: "Wolves" });
    store.getState().addCash(-1000);
    store.getState().addChatChannel("Ops");
    const saved = JSON.parse(localStorage.getItem(STORE_KEY)!);
    expect(saved.version).toBe(0);
    expect(saved.state).toMatchObject({ cash: 499000, squadName: "Wolves", chatChannels: ["ops"], nameWidth: 84 });
    expect(saved.state).not.toHaveProperty("squadPassword");
    expect(saved.state).not.toHaveProperty("inventory");
    store.getState().toggleInventory();
    store.getState().toggleStore();
    expect(JSON.parse(localStorage.getItem(STORE_KEY)!).state).not.toHaveProperty("storeOpen");

    const again = createInventoryStore().getState();
    expect(again).toMatchObject({ cash: 499000, squadName: "Wolves", chatChannels: ["ops"], squadPassword: "", inventoryOpen: true, storeOpen: false });
  });

  it("takes the ignore lists once from the older combined record, then from their own keys", () => {
    localStorage.setItem(STORE_KEY, JSON.stringify({ state: { ignoreList: ["Pest"], accountIgnoreList: ["Troll"], cash: 7 }, version: 0 }));
    const store = createInventoryStore();
    expect(store.getState()).toMatchObject({ ignoreList: ["Pest"], accountIgnoreList: ["Troll"], cash: 7 });
    expect(JSON.parse(localStorage.getItem(IGNORE_KEY)!)).toEqual(["Pest"]);
    expect(JSON.parse(localStorage.getItem(ACCOUNT_IGNORE_KEY)!)).toEqual(["Troll"]);
    expect(store.getState().toggleIgnore("pest")).toBe(false);
    expect(createInventoryStore().getState().ignoreList).toEqual([]);
  });

  it("an unreadable record is reported once and gives defaults; the other keys survive", () => {
    localStorage.setItem(STORE_KEY, "{not json");
    localStorage.setItem(IGNORE_KEY, JSON.stringify(["Pest"]));
    createInventoryStore();
    const store = createInventoryStore();
    expect(store.getState()).toMatchObject({ cash: 500000, ignoreList: ["Pest"] });
    expect(vi.mocked(console.error).mock.calls.filter((c) => String(c[0]).includes(STORE_KEY))).toHaveLength(1);
  });

  it("keeps chat channels lower-case without repeats, and the loaded files until the store is cleared", () => {
    const store = createInventoryStore();
    store.getState().setChatChannels(["Ops", "ops", "", "Trade"]);
    expect(store.getState().chatChannels).toEqual(["ops", "trade"]);
    expect(JSON.parse(localStorage.getItem(STORE_KEY)!).state.chatChannels).toEqual(["ops", "trade"]);
    store.getState().clearChatChannels();
    expect(createInventoryStore().getState().chatChannels).toEqual([]);

    store.getState().loadItmFile([item(1), item(2, { buyPrice: 0 })], "zone.itm");
    store.getState().loadConfig({ startingCash: 1200 }, "zone.cfg");
    expect(store.getState()).toMatchObject({ itmFilePath: "zone.itm", configFilePath: "zone.cfg", cash: 1200 });
    expect(store.getState().storeItems.map((i) => i.id)).toEqual([1]);
    store.getState().clearStore();
    expect(store.getState()).toMatchObject({ itmFilePath: null, configFilePath: null, config: null, storeItems: [], allItems: [], cash: 1200 });
  });

  it("ignores stored fields of the wrong shape", () => {
    localStorage.setItem(STORE_KEY, JSON.stringify({ state: { cash: "lots", chatChannels: [1, 2], nameWidth: 90 } }));
    expect(createInventoryStore().getState()).toMatchObject({ cash: 500000, chatChannels: [], nameWidth: 90 });
  });
});

describe("inventory store rules", () => {
  it("buys at most up to maxAllowed and never beyond the cash", () => {
    const s = createInventoryStore();
    s.getState().setItems([item(1, { maxAllowed: 3 }), item(2, { buyPrice: 400000 })]);
    s.getState().addToInventory(1, 2);
    expect(s.getState().buyItem(1, 5)).toBe(true);
    expect(s.getState().getInventoryQuantity(1)).toBe(3);
    expect(s.getState().cash).toBe(500000 - 100);
    expect(s.getState().buyItem(1)).toBe(false);
    expect(s.getState().buyItem(2)).toBe(true);
    expect(s.getState().buyItem(2)).toBe(false);
    expect(console.warn).toHaveBeenCalledWith("Not enough cash: have 99900, need 400000");
  });

  it("keeps one innate item and sells only what is held", () => {
    const s = createInventoryStore();
    s.getState().setItems([item(5), item(6, { sellPrice: -1 })]);
    s.getState().setInnateItems([5, 0]);
    s.getState().removeFromInventory(5, 5);
    expect(s.getState().getInventoryQuantity(5)).toBe(1);
    expect(s.getState().sellItem(5, 2)).toBe(false);
    s.getState().addToInventory(6);
    expect(s.getState().sellItem(6)).toBe(false);
  });

  it("loses one of an expiring item every expire period until none is left", () => {
    const s = createInventoryStore();
    s.getState().setItems([item(9, { expireTimer: 300 })]);
    s.getState().addToInventory(9, 3);
    expect(s.getState().tickExpireTimers(0)).toEqual([]);
    expect(s.getState().tickExpireTimers(2999)).toEqual([]);
    expect(s.getState().tickExpireTimers(3000)).toEqual([9]);
    expect(s.getState().getInventoryQuantity(9)).toBe(2);
    expect(s.getState().tickExpireTimers(9000)).toEqual([9, 9]);
    expect(s.getState().inventory).toEqual([]);
  });

  it("activates utilities by their start mode and expands multi items", () => {
    const s = createInventoryStore();
    s.getState().setItems([
      item(20, { itemType: ItemType.Utility, startMode: StartMode.On }),
      item(21, { itemType: ItemType.Utility, startMode: StartMode.AlwaysOn }),
      item(30, { itemType: ItemType.Multi, slots: [20, 0, 21] }),
    ]);
    s.getState().addToInventory(30, 2);
    expect(s.getState().inventory.map((e) => [e.itemId, e.quantity])).toEqual([
      [20, 2],
      [21, 2],
    ]);
    expect(s.getState().activeUtilities).toEqual([20]);
    s.getState().syncAlwaysOnUtilities();
    expect(s.getState().activeUtilities).toEqual([20, 21]);
    s.getState().removeFromInventory(20, 2);
    expect(s.getState().activeUtilities).toEqual([21]);
  });
});

describe("zone snapshots, blocks and marks", () => {
  it("restores a zone's inventory, or starts a zone without one from the innate items", async () => {
    const { ZONE_SNAPSHOT_PREFIX } = await import("./inventoryStore");
    const s = createInventoryStore(() => 42);
    s.getState().setItems([item(1), item(5)]);
    s.getState().setInnateItems([5]);
    s.getState().addToInventory(1, 3);
    s.getState().addCash(-100);
    s.getState().saveZoneSnapshot("Arena One");
    expect(localStorage.getItem(ZONE_SNAPSHOT_PREFIX + "arena one")).not.toBeNull();

    s.getState().loadZoneSnapshot("elsewhere");
    expect(s.getState()).toMatchObject({ cash: 500000, inventory: [{ itemId: 5, quantity: 1, grantedAt: 42 }], activeUtilities: [] });
    s.getState().loadZoneSnapshot("ARENA ONE");
    expect(s.getState().cash).toBe(499900);
    expect(s.getState().inventory.map((e) => [e.itemId, e.quantity])).toEqual([
      [5, 1],
      [1, 3],
    ]);
    localStorage.setItem(ZONE_SNAPSHOT_PREFIX + "broken", "{");
    s.getState().loadZoneSnapshot("broken");
    expect(s.getState().cash).toBe(500000);
  });

  it("replaces an earlier block of the alias and marks with named colours", () => {
    const s = createInventoryStore(() => 1000);
    s.getState().addBlock("Troll", "spam", 10);
    s.getState().addBlock("troll", "again", 0);
    expect(s.getState().blockedPlayers).toEqual([{ alias: "troll", reason: "again", expiry: 0 }]);
    s.getState().setMarkStyle("Bolt", { color: "red", shape: "star" });
    expect(s.getState().markStyles.Bolt).toEqual({ shape: "star", color: "#ff1616" });
    expect(s.getState().toggleMark("Bolt")).toBe(false);
    expect(s.getState().markStyles).toEqual({});
  });
});
