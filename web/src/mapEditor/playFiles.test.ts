import { describe, expect, it, vi } from "vitest";
import { loadConfigFile, loadItmFile, type PlayFileDeps } from "./playFiles";

function deps(files: Record<string, string>, picked: string | null) {
  const chat: string[] = [];
  const d: PlayFileDeps & { chatLines: string[] } = {
    chatLines: chat,
    pickOpen: async () => picked,
    readText: async (path) => {
      if (!(path in files)) throw new Error(`No such file: ${path}`);
      return files[path]!;
    },
    setItems: vi.fn(),
    setCash: vi.fn(),
    chat: (m) => void chat.push(m),
  };
  return d;
}

describe("play-mode files", () => {
  it("a configuration sets the starting cash and reports an item file it cannot read", async () => {
    const d = deps({ "/cfg/zone.cfg": '{"startingCash":250000,"itm":"items/zone.itm"}' }, "/cfg/zone.cfg");
    await loadConfigFile(d);
    expect(d.setCash).toHaveBeenCalledWith(250000);
    expect(d.chatLines[0]).toBe("Set starting cash to $250,000");
    expect(d.chatLines[1]).toBe("Failed to load ITM: No such file: /cfg/items/zone.itm");
  });

  it("an unreadable configuration gives the default cash; a missing one is reported", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const d = deps({ "/c.json": "not json" }, "/c.json");
    await loadConfigFile(d);
    expect(d.chatLines).toEqual(["Set starting cash to $500,000"]);
    const gone = deps({}, "/gone.cfg");
    await loadConfigFile(gone);
    expect(gone.chatLines).toEqual(["Failed to load config: No such file: /gone.cfg"]);
  });

  it("a cancelled dialog does nothing; a broken item file is reported", async () => {
    const none = deps({}, null);
    await loadItmFile(none);
    expect(none.chatLines).toEqual([]);
    const broken = deps({}, "/x.itm");
    await loadItmFile(broken);
    expect(broken.chatLines).toEqual(["Failed to load ITM file: No such file: /x.itm"]);
    expect(broken.setItems).not.toHaveBeenCalled();
  });
});
