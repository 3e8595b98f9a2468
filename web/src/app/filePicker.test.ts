import { describe, expect, it } from "vitest";
import { joinName, matchesFilter, parentOf, showInPagePicker, pickerStore, visibleEntries } from "./filePicker";

describe("in-page picker paths and listing", () => {
  it.each([
    ["/home/u/art", "/home/u"],
    ["/home/u/art/", "/home/u"],
    ["/art", "/"],
    ["/", "/"],
  ])("the parent of %s is %s", (path, parent) => expect(parentOf(path)).toBe(parent));

  it("joins a name to a folder, the root included", () => {
    expect(joinName("/", "a.png")).toBe("/a.png");
    expect(joinName("/art", "a.png")).toBe("/art/a.png");
  });

  it.each([
    ["sheet.PNG", ["png", "bmp"], true],
    ["sheet.png.txt", ["png"], false],
    ["README", ["png"], false],
    ["README", ["*"], true],
    ["zone.cfg", undefined, true],
  ])("%s with the filter %j: %s", (name, extensions, taken) => expect(matchesFilter(name, extensions)).toBe(taken));

  it("lists folders first, then the filtered files, each by name; hidden entries and, for folders, files are left out", () => {
    const entries = [
      { name: "b.png", isDirectory: false },
      { name: "Zones", isDirectory: true },
      { name: ".cache", isDirectory: true },
      { name: "A.PNG", isDirectory: false },
      { name: "notes.txt", isDirectory: false },
      { name: "art", isDirectory: true },
    ];
    expect(visibleEntries(entries, false, ["png"]).map((e) => e.name)).toEqual(["art", "Zones", "A.PNG", "b.png"]);
    expect(visibleEntries(entries, true, ["png"]).map((e) => e.name)).toEqual(["art", "Zones"]);
  });

  it("a second request cancels the one still open", async () => {
    const first = showInPagePicker({ kind: "open" });
    const second = showInPagePicker({ kind: "save" });
    await expect(first).resolves.toBeNull();
    pickerStore.getState().finish?.("/tmp/x.blo");
    await expect(second).resolves.toBe("/tmp/x.blo");
    expect(pickerStore.getState().request).toBeNull();
  });
});
