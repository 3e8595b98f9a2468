import { describe, expect, it, vi } from "vitest";
import { assetName, floorFailureText, groupByFolder, libraryFailureText, offeredAssets, openedMapStatus, parsePlayConfig, startingCashText } from "./libraryRules";

describe("load failure texts", () => {
  it.each([
    ["path not allowed on the configured scope", 'Permission denied. Click "Select Directory" button to grant access.'],
    ["forbidden path: /x", 'Permission denied. Click "Select Directory" button to grant access.'],
    ["fs.allow-read-dir missing", 'Permission denied. Click "Select Directory" button to grant access.'],
    ["selection cancelled", "Directory selection cancelled."],
    ["disk on fire", "Error: disk on fire"],
  ])("library: %s", (message, text) => expect(libraryFailureText(message)).toBe(text));

  it("floor textures", () => {
    expect(floorFailureText("Permission denied", "/t")).toMatch(/^Permission denied for floor textures directory\. The directory "\/t" needs to be granted read permissions in .+'s capability file\. Floor textures will not be available until permissions are configured\.$/);
    expect(floorFailureText("The system cannot find the path specified", "/t")).toBe("Floor textures directory not found: /t. Please check that the directory exists.");
    expect(floorFailureText("bad", "/t")).toBe("Failed to load floor textures: bad");
  });
});

describe("asset lists", () => {
  it("groups by folder with Root first and the rest in locale order", () => {
    const groups = groupByFolder([{ id: "walls/b.png" }, { id: "a.png" }, { id: "Doors/x.png" }, { id: "walls/deep/c.png" }, { id: "walls/a.png" }]);
    expect(groups.map((g) => [g.label, g.assets.length])).toEqual([["Root", 1], ["Doors", 1], ["walls", 2], ["walls/deep", 1]]);
  });

  it("offers the library, then map-only entries the library lacks", () => {
    expect(offeredAssets([{ id: "a" }, { id: "b" }], [{ id: "b" }, { id: "c" }]).map((a) => a.id)).toEqual(["a", "b", "c"]);
    expect(assetName("walls/Door.PNG")).toBe("Door");
  });

  it("the open status names only the counts that apply", () => {
    expect(openedMapStatus("m.imap", 3, 4, 5, 0, 0)).toBe("Loaded compiled map: m.imap, 3 textures, 4 objects, 5 floor tiles");
    expect(openedMapStatus("m.imap", 3, 4, 5, 1, 2)).toBe("Loaded compiled map: m.imap, 3 textures, 4 objects, 5 floor tiles, 1 textures failed to load, 2 textures loaded from .imap");
  });
});

describe("play-mode configuration", () => {
  it("reads its fields with defaults; an unreadable file gives the defaults", () => {
    expect(parsePlayConfig('{"itm":"items.itm","startingCash":250000}')).toEqual({ itm: "items.itm", imap: "", startingCash: 250000 });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(parsePlayConfig("{oops")).toEqual({ itm: "", imap: "", startingCash: 500000 });
    expect(parsePlayConfig("[1]")).toEqual({ itm: "", imap: "", startingCash: 500000 });
    expect(warn).toHaveBeenCalledWith("Failed to parse config file:", expect.anything());
  });

  it("announces the cash with thousands separators", () => {
    expect(startingCashText(250000)).toBe("Set starting cash to $250,000");
    expect(startingCashText(1234567.5)).toBe("Set starting cash to $1,234,567.5");
  });
});
