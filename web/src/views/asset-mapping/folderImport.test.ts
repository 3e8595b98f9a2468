import { beforeEach, describe, expect, it } from "vitest";
import { pngFilesInOrder, readRecentBlos, rememberRecentBlo, withRecent } from "./folderImport";

describe("folder import rules", () => {
  beforeEach(() => localStorage.clear());

  it("keeps the five most recent archives, newest first, without duplicates", () => {
    expect(withRecent(["a", "b", "c", "d", "e"], "c")).toEqual(["c", "a", "b", "d", "e"]);
    expect(withRecent(["a", "b", "c", "d", "e"], "f")).toEqual(["f", "a", "b", "c", "d"]);
    rememberRecentBlo("/x/o_a.blo");
    rememberRecentBlo("/x/o_b.blo");
    expect(readRecentBlos()).toEqual(["/x/o_b.blo", "/x/o_a.blo"]);
  });

  it("lists PNG files in numeric order, any case", () => {
    const entries = ["img10.png", "IMG2.PNG", "img1.png", "a.txt"].map((name) => ({ name, isDirectory: false }));
    expect(pngFilesInOrder([...entries, { name: "dir.png", isDirectory: true }])).toEqual(["img1.png", "IMG2.PNG", "img10.png"]);
  });
});
