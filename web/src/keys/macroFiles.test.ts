import { describe, expect, it, vi } from "vitest";
import { loadMacroFile, macroLoadCandidates, macroSaveName, parseMacroFile, plainFileName, serializeMacros, writeDataFile, type DataFolder } from "./macroFiles";

function folder(dir: string, files: Record<string, string>, answer = false) {
  const data = new Map(Object.entries(files).map(([k, v]) => [`${dir}/${k}`, v]));
  const f: DataFolder & { data: Map<string, string> } = {
    dir,
    data,
    exists: vi.fn(async (p: string) => data.has(p)),
    readText: async (p: string) => data.get(p) ?? "",
    writeText: vi.fn(async (p: string, t: string) => void data.set(p, t)),
    confirm: vi.fn(async () => answer),
  };
  return f;
}

describe("macro file names", () => {
  it("tries only an explicit .mc2 file, else .mc0 to .mc5", async () => {
    expect(macroLoadCandidates("mine.MC2")).toEqual(["mine.MC2"]);
    expect(macroLoadCandidates("mine")).toEqual(["mine.mc0", "mine.mc1", "mine.mc2", "mine.mc3", "mine.mc4", "mine.mc5"]);
    expect(macroSaveName("mine")).toBe("mine.mc0");
    expect(macroSaveName("mine.mc4")).toBe("mine.mc4");
    const f = folder("/data", { "mine.mc0": "zero", "mine.mc2": "two" });
    expect(await loadMacroFile([f], "mine.mc2")).toMatchObject({ path: "/data/mine.mc2" });
    expect(f.exists).toHaveBeenCalledTimes(1);
    expect(await loadMacroFile([f], "mine")).toMatchObject({ path: "/data/mine.mc0" });
    expect(await loadMacroFile([f], "other")).toEqual({ error: "Macro file not found: other" });
  });

  it.each(["../evil", "a/b", "a\\b", "C:x", "..", "  "])("refuses %j", (name) => {
    expect(plainFileName(name)).toHaveProperty("error");
  });

  it("pads and cuts to 24 lines and keeps each macro on one line", () => {
    const texts = parseMacroFile("a\r\nb\nc");
    expect(texts).toHaveLength(24);
    expect(texts.slice(0, 4)).toEqual(["a", "b", "c", ""]);
    expect(parseMacroFile(Array(30).fill("x").join("\n"))).toHaveLength(24);
    expect(serializeMacros(["one\ntwo"]).split("\n")).toHaveLength(24);
  });
});

describe("writing chat files", () => {
  it("writes inside the data folder and asks before replacing", async () => {
    const f = folder("/data", { "session.log": "old" });
    expect(await writeDataFile(f, "chat.txt", "hi", (p) => `Chat history saved to ${p}`)).toBe("Chat history saved to /data/chat.txt");
    expect(await writeDataFile(f, "session.log", "new", (p) => p)).toBe("Not saved: session.log already exists");
    expect(f.data.get("/data/session.log")).toBe("old");
    expect(await writeDataFile(f, "../x.txt", "x", (p) => p)).toContain("not a plain file name");
    expect(f.writeText).toHaveBeenCalledTimes(1);
    const yes = folder("/data", { "session.log": "old" }, true);
    await writeDataFile(yes, "session.log", "new", (p) => p);
    expect(yes.data.get("/data/session.log")).toBe("new");
  });
});
