import { describe, expect, it, vi } from "vitest";
import { archivePathIn, entryFileName, loadSkinArt } from "./legacyArt";
import { cssColour, drawLegacyScreen, radarView, type LegacyFrame } from "./legacyDraw";
import { legacyScreen, readLegacySizes } from "./legacyLayout";
import { inventoryMenu, legacyListKey, messageMenu, nextFontSize, playerMenu } from "./legacyMenus";
import { channelOf, scrollThumb, visibleMessages } from "./legacyMessages";
import { notepadPlayerRows, notepadSplit, playerCountText, weightText } from "./legacyNotepad";
import { readLegacySkin } from "./legacySkin";

describe("notepad", () => {
  const players = [
    { name: "zed", team: 2, bounty: 0, entry: 0 },
    { name: "Amy", team: 1, bounty: 15, entry: 1 },
    { name: "bob", team: 2, bounty: 0, entry: 2 },
    { name: "Cat", team: 3, bounty: 0, entry: 3 },
    { name: "abe", team: 2, bounty: 4, entry: 4 },
  ];

  it("lists the own team first, then each other team under its id, by name or by entry", () => {
    expect(notepadPlayerRows(players, 2, true).map((r) => r.text)).toEqual(["Player", "abe (4)", "bob", "zed", "Team 1", "Amy (15)", "Team 3", "Cat"]);
    expect(notepadPlayerRows(players, 2, false).map((r) => r.text).slice(1, 4)).toEqual(["zed", "bob", "abe (4)"]);
    expect(notepadPlayerRows([], null, true)).toEqual([{ kind: "title", text: "Player" }]);
  });

  it("writes the count, the weight line and the split", () => {
    expect(playerCountText("Players: %d", 7)).toBe("Players: 7");
    expect(weightText(120, 100, true)).toBe("120.0 kg (120%) max=100.0");
    expect(weightText(12.34, 100, false)).toBe("12.3 kg");
    expect(weightText(5, 0, true)).toBe("5.0 kg");
    expect(notepadSplit(400, 0.5)).toEqual({ players: 200, inventory: 200 });
    expect(notepadSplit(400, 2)).toEqual({ players: 400, inventory: 0 });
  });
});

describe("message area", () => {
  const lines = Array.from({ length: 10 }, (_, i) => ({ message: `m${i}`, type: i % 2 ? "team" : "public" }));

  it("shows the newest lines that fit, scrolled back by whole lines and filtered by channel", () => {
    expect(visibleMessages(lines, 3, 0, new Set()).map((l) => l.message)).toEqual(["m7", "m8", "m9"]);
    expect(visibleMessages(lines, 3, 2, new Set()).map((l) => l.message)).toEqual(["m5", "m6", "m7"]);
    expect(visibleMessages(lines, 3, 99, new Set()).map((l) => l.message)).toEqual(["m0", "m1", "m2"]);
    expect(visibleMessages(lines, 3, 0, new Set(["team"])).map((l) => l.message)).toEqual(["m4", "m6", "m8"]);
    expect(visibleMessages(lines, 0, 0, new Set())).toEqual([]);
    expect(channelOf("weird")).toBe("system");
  });

  it("places the scroll thumb at the bottom for the newest lines and at the top when scrolled all the way back", () => {
    expect(scrollThumb(10, 5, 0, 100)).toEqual({ top: 50, height: 50 });
    expect(scrollThumb(10, 5, 5, 100)).toEqual({ top: 0, height: 50 });
    expect(scrollThumb(3, 5, 0, 100)).toEqual({ top: 0, height: 100 });
  });
});

describe("menus and list keys", () => {
  it("the inventory menu names the counts, the auto-pickup state and a weapon's slots", () => {
    const item = { name: "Gun", quantity: 3, isWeapon: true, autopickup: null, slots: [{ slot: 1, key: "ControlLeft" }, { slot: 2, key: "AltLeft" }], slot: 2 };
    expect(inventoryMenu(item).map((e) => e.label)).toEqual([
      "Drop All (3)", "Drop One", "Drop Ten", "Sell", "Use", "Info", "Autopickup at 3", "Weapon-1 (ControlLeft)", "• Weapon-2 (AltLeft)", "Weapon None", "Reassign Key",
    ]);
    expect(inventoryMenu({ ...item, isWeapon: false, autopickup: 5 }).map((e) => e.label).at(-1)).toBe("Autopickup: 5 (clear)");
  });

  it("the player and message menus switch their labels with the state", () => {
    const labels = playerMenu({ ignored: true, marked: false, sortByName: true, panelOpaque: true, listFont: 4, invFont: 0 }).map((e) => e.label);
    expect(labels).toEqual(expect.arrayContaining(["Private Message", "Unignore", "Mark", "Sort by Entry", "Transparent Player List", "Font: Huge", "Inv Font: Tiny"]));
    expect(nextFontSize(4)).toBe(0);
    const menu = messageMenu(false, new Set(["team"]));
    expect(menu.map((e) => e.label)).toEqual(["Message Copy/Paste", "Message Filters", "Opaque Messages"]);
    expect(menu[1].submenu!.map((e) => e.label)).toEqual(expect.arrayContaining(["  team", "✓ public", "Show All", "Hide All", "Close"]));
  });

  it("reads the list keys from the active bindings", () => {
    const bindings = [
      { action: "Inventory List Down", key: "PageDown", modifiers: ["alt"] },
      { action: "Player List Down", key: "PageDown", modifiers: [] },
      { action: "Inventory Fire", key: "Delete", modifiers: [] },
    ] as never;
    const e = (code: string, altKey = false) => ({ code, altKey, ctrlKey: false, shiftKey: false, metaKey: false });
    expect(legacyListKey(bindings, e("PageDown", true))).toEqual({ kind: "inventory", step: 1 });
    expect(legacyListKey(bindings, e("PageDown"))).toEqual({ kind: "player", step: 1 });
    expect(legacyListKey(bindings, e("Delete"))).toEqual({ kind: "fire" });
    expect(legacyListKey(bindings, e("KeyX"))).toBeNull();
  });
});

describe("skin art", () => {
  it("names entries and finds archives by the index, else in a folder", () => {
    expect([entryFileName("gguage"), entryFileName("font1.zpk")]).toEqual(["gguage.zpk", "font1.zpk"]);
    expect(archivePathIn([{ name: "UIART.blo", path: "/x/UIART.blo" }], "/g", "uiart")).toBe("/x/UIART.blo");
    expect(archivePathIn([], "/g/", "UIMode")).toBe("/g/UIMode.blo");
    expect(archivePathIn([], "C:\\Game", "uiart")).toBe("C:\\Game\\uiart.blo");
    expect(archivePathIn([], null, "uiart")).toBeNull();
  });

  it("leaves out an entry that fails to load, with one log line each, trying every candidate archive", async () => {
    const warn = vi.fn();
    const extract = vi.fn(async () => {
      throw new Error("no such entry");
    });
    const art = await loadSkinArt(readLegacySkin(""), { archivePaths: (a) => [`/a/${a}.blo`, `/b/${a}.blo`], extract, frameCanvas: () => null as never, warn });
    expect(art.art.size + art.fonts.size).toBe(0);
    expect(warn).toHaveBeenCalledWith("[LegacyUI] failed to load skin entry uiart,gguage", expect.any(Error));
    expect(extract).toHaveBeenCalledWith("/b/uiart.blo", "gguage.zpk");
  });
});

describe("radar and drawing", () => {
  it("centres the view on the player and keeps it inside the map", () => {
    expect(radarView(1000, 1000, 100, 4, { x: 500, y: 500 })).toEqual({ left: 375, top: 375, span: 250, scale: 0.4 });
    expect(radarView(1000, 1000, 100, 4, { x: 10, y: 990 })).toMatchObject({ left: 0, top: 750 });
    // A map smaller than the view is centred.
    expect(radarView(1000, 500, 100, 1, null)).toMatchObject({ left: 0, top: -250, scale: 0.1 });
    expect(cssColour(65280)).toBe("#00ff00");
  });

  it("a failing element is logged by name and the others are still drawn", () => {
    const calls: string[] = [];
    const ctx = new Proxy({ canvas: { width: 800, height: 600 } } as Record<string | symbol, unknown>, {
      get: (t, k) => (k in t ? t[k] : (...a: unknown[]) => {
        if (k === "drawImage") throw new Error("broken art");
        calls.push(String(k));
        return a.length ? undefined : { width: 10 };
      }),
      set: (t, k, v) => ((t[k] = v), true),
    }) as unknown as CanvasRenderingContext2D;
    const sizes = readLegacySizes(undefined);
    const frame = {
      screen: legacyScreen(800, 600, sizes, 44), sizes, skin: readLegacySkin(""), art: null, now: 0, clock: new Date(2026, 0, 1, 13, 5),
      gauges: { energy: 5, maxEnergy: 10, hp: 10, maxHp: 10, unit: 0, maxUnit: 0 },
      radar: { minimap: {} as CanvasImageSource, mapW: 100, mapH: 100, zoom: 1, centre: { x: 5, y: 5 }, actors: [] },
      messages: [{ message: "Bob killed by Ann", type: "kill" }], scrollBack: 0, hiddenChannels: new Set<string>(),
      players: [], playerCount: "Players: 1", selectedPlayer: null, inventory: [], selectedInventory: null, weight: "0.0 kg",
    } satisfies LegacyFrame;
    const warn = vi.fn();
    drawLegacyScreen(ctx, frame, warn);
    expect(warn.mock.calls.map((c) => c[0])).toEqual(["[LegacyUI] draw failed radar"]);
    expect(calls.filter((c) => c === "fillText").length).toBeGreaterThanOrEqual(4);
  });
});
