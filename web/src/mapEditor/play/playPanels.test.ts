import { beforeEach, describe, expect, it } from "vitest";
import { undoLast, type EditorStores } from "../editActions";
import { createMapEditorStore } from "../mapEditorStore";
import type { EditorObject, FloorTile } from "../model";
import { createUndoStore } from "../undoStore";
import { HUD_SETTINGS_KEY, keepShieldOnScreen, loadHudSettings } from "./hudSettings";
import { deleteObjectsRecorded, fixFloatPositions, floatPositionObjects } from "./mapTools";
import { HELP_REPLY, PARSE_FAILED, ZOOM_USAGE, handlePlayChat, type PlayChatDeps } from "./playChat";

const object = (id: string, extra: Partial<EditorObject> = {}): EditorObject => ({ id, assetId: "a.png", x: 0, y: 0, rotation: 0, scale: 1, ...extra });
const tile = (id: string): FloorTile => ({ id, textureId: "floor/a.png", x: 128, y: 128 });

function chatHarness(objects: EditorObject[] = [object("a"), object("b", { assetId: "b.png" })], tiles: FloorTile[] = [tile("t")]) {
  const lines: [string, string][] = [];
  const toggles: Record<string, boolean> = {};
  const map = { objects, tiles, zoom: 0.2, clipboard: "", frame: null as string | null, clipboardFails: false };
  const deps: PlayChatDeps = {
    addLine: (kind, text) => void lines.push([kind, text]),
    toggle: (which) => (toggles[which] = !toggles[which]),
    setChatFrame: (path) => void (map.frame = path),
    zoom: () => map.zoom,
    setZoom: (z) => void (map.zoom = z),
    objects: () => map.objects,
    floorTiles: () => map.tiles,
    replaceMap: (o, t) => {
      if (o) map.objects = o;
      if (t) map.tiles = t;
    },
    clearMap: () => {
      map.objects = [];
      map.tiles = [];
    },
    writeClipboard: async (text) => {
      if (map.clipboardFails) throw new Error("denied");
      map.clipboard = text;
    },
    readClipboard: async () => map.clipboard,
    now: () => new Date("2026-12-18T09:00:00Z"),
  };
  return { lines, deps, map, say: (text: string) => handlePlayChat(text, deps) };
}

describe("play-mode chat commands", () => {
  it.each<[string, [string, string][]]>([
    ["?sp", [["public", "> ?sp"], ["feedback", "Physics overlay ON"]]],
    ["los", [["public", "> los"], ["feedback", "Combat awareness LOS ON - objects fade when out of sight"]]],
    ["?SV", [["public", "> ?SV"], ["feedback", "Vehicle physics overlay ON"]]],
    ["range", [["public", "> range"], ["feedback", "Turret range display ON"]]],
    ["// hi", [["team", "[TEAM] hi"]]],
    ["'  hey", [["team", "[TEAM] hey"]]],
    ["/bob hi", [["private", "[Private] bob hi"]]],
    ["#squad up", [["squad", "[SQUAD] squad up"]]],
    [";x", [["channel", "[CH] x"]]],
    ["//   ", []],
    ["hello there", [["public", "hello there"]]],
    ["zoom 0.2", [["public", "zoom 0.2"]]],
    ["   ", []],
    ["?z 0.2", [["public", "> ?z 0.2"], ["feedback", "Zoom set to 20%"]]],
    ["?z 0.5", [["public", "> ?z 0.5"], ["feedback", ZOOM_USAGE]]],
    ["?zoom abc", [["public", "> ?zoom abc"], ["feedback", ZOOM_USAGE]]],
    ["?z", [["public", "> ?z"], ["feedback", "Current zoom: 20% - Usage: ?zoom <0.01-0.25>"]]],
    ["?foo", [["public", "> ?foo"], ["feedback", "Unknown command: ?foo"]]],
    ["help", [["public", "> help"], ["feedback", HELP_REPLY]]],
    ["?mi", [["public", "> ?mi"], ["feedback", "Objects: 2 (2 unique assets), Floor tiles: 1 (1 unique textures)"]]],
    ["?cf C:\\ui\\frame.png", [["public", "> ?cf C:\\ui\\frame.png"], ["feedback", "Chat frame texture set to: C:\\ui\\frame.png"]]],
    ["?cf", [["public", "> ?cf"], ["feedback", "Chat frame texture cleared (using default style)"]]],
  ])("%s", async (text, expected) => {
    const h = chatHarness();
    await h.say(text);
    expect(h.lines).toEqual(expected);
  });

  it("sets the zoom and the chat frame as a file address", async () => {
    const h = chatHarness();
    await h.say("?z 0.2");
    expect(h.map.zoom).toBe(0.2);
    await h.say("?cf C:\\ui\\frame.png");
    expect(h.map.frame).toBe("file:///C:/ui/frame.png");
    await h.say("?cf file:///x.png");
    expect(h.map.frame).toBe("file:///x.png");
  });

  it("?exportmap then ?importmap round-trips the map", async () => {
    const h = chatHarness([object("a", { x: 5, hue: 30 })], [tile("t1"), tile("t2")]);
    await h.say("?exportmap");
    expect(h.lines.at(-1)).toEqual(["feedback", "Map exported to clipboard! (1 objects, 2 floor tiles)"]);
    expect(JSON.parse(h.map.clipboard)).toMatchObject({ version: 1, exportedAt: "2026-12-18T09:00:00.000Z" });
    const exported = { objects: h.map.objects, tiles: h.map.tiles };
    await h.say("?cm");
    expect(h.lines.at(-1)).toEqual(["feedback", "Map cleared! (1 objects, 2 floor tiles removed)"]);
    await h.say("?im");
    expect(h.lines.at(-1)).toEqual(["feedback", "Map imported! (1 objects, 2 floor tiles)"]);
    expect({ objects: h.map.objects, tiles: h.map.tiles }).toEqual(exported);
  });

  it.each([
    ["not JSON", "{nope"],
    ["an object without its rotation", JSON.stringify({ objects: [{ id: "x", assetId: "a.png", x: 1, y: 2, scale: 1 }] })],
    ["a tile without its texture", JSON.stringify({ floorTextureTiles: [{ id: "t", x: 1, y: 2 }] })],
    ["a list instead of a record", "[1,2]"],
  ])("an import of %s fails and leaves the map as it was", async (_name, clipboard) => {
    const h = chatHarness();
    const before = { objects: h.map.objects, tiles: h.map.tiles };
    h.map.clipboard = clipboard;
    await h.say("?importmap");
    expect(h.lines.at(-1)).toEqual(["system", PARSE_FAILED]);
    expect({ objects: h.map.objects, tiles: h.map.tiles }).toEqual(before);
  });

  it("an import without arrays counts 0 and changes nothing; a clipboard failure is a system line", async () => {
    const h = chatHarness();
    h.map.clipboard = "{}";
    await h.say("?im");
    expect(h.lines.at(-1)).toEqual(["feedback", "Map imported! (0 objects, 0 floor tiles)"]);
    expect(h.map.objects).toHaveLength(2);
    h.map.clipboardFails = true;
    await h.say("?em");
    expect(h.lines.at(-1)).toEqual(["system", "Failed to copy to clipboard"]);
  });
});

describe("HUD gauge settings", () => {
  const storage = (value: string | null) => ({ getItem: (k: string) => (k === HUD_SETTINGS_KEY ? value : null) });
  it("a stored hp size keeps the other defaults and the default shield", () => {
    expect(loadHudSettings(1600, storage(JSON.stringify({ hp: { size: 80 } })))).toEqual({
      hp: { x: 320, y: 40, size: 80, opacity: 0.9 },
      shield: { x: 1280, y: 40, size: 60, opacity: 0.9 },
    });
  });

  it("unreadable settings give the defaults; without a window the shield sits at 1000", () => {
    expect(loadHudSettings(undefined, storage("{broken")).shield.x).toBe(1000);
    expect(loadHudSettings(800, storage(null)).shield.x).toBe(480);
  });

  it("a resize that leaves the shield past width - 500 brings it to width - 320", () => {
    const s = loadHudSettings(1600, storage(null));
    expect(keepShieldOnScreen(s, 1000).shield.x).toBe(680);
    expect(keepShieldOnScreen(s, 2000)).toBe(s);
  });
});

describe("map tools", () => {
  let stores: EditorStores;
  beforeEach(() => {
    localStorage.clear();
    stores = { store: createMapEditorStore(), undo: createUndoStore() };
  });

  it("two objects at x 10.5 are fixed to 11 in one undoable step", () => {
    stores.store.getState().setObjects([object("a", { x: 10.5 }), object("b", { x: 10.5, y: 3 }), object("c", { x: 4 })]);
    const found = floatPositionObjects(stores.store.getState().objects);
    expect(found.map((o) => o.id)).toEqual(["a", "b"]);
    expect(fixFloatPositions(stores, found.map((o) => o.id))).toBe(2);
    expect(stores.store.getState().objects.map((o) => o.x)).toEqual([11, 11, 4]);
    expect(stores.undo.getState().undoStack).toHaveLength(1);
    undoLast(stores);
    expect(stores.store.getState().objects.map((o) => o.x)).toEqual([10.5, 10.5, 4]);
  });

  it("deleting them is one undoable step as well", () => {
    stores.store.getState().setObjects([object("a", { y: 0.25 }), object("b", { x: 2.5 }), object("c")]);
    expect(deleteObjectsRecorded(stores, ["a", "b"])).toBe(2);
    expect(stores.store.getState().objects.map((o) => o.id)).toEqual(["c"]);
    undoLast(stores);
    expect(stores.store.getState().objects).toHaveLength(3);
  });
});
