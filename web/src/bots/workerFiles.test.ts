import { describe, expect, it } from "vitest";
import { createMemoryFs, normalisePath } from "./workerFiles";

describe("normalisePath", () => {
  it.each([
    ["C:\\srv\\assets\\..\\a.cfg", "c:/srv/a.cfg"],
    ["C:/Srv/./zone//Map.LVL", "c:/srv/zone/map.lvl"],
    ["/srv/x/../../..//y", "/y"],
    ["zone\\..\\..\\a", "../a"],
    ["D:", "d:/"],
  ])("%s -> %s", (input, expected) => expect(normalisePath(input)).toBe(expected));
});

describe("memory file system", () => {
  const fsWith = (entries: Record<string, string>) => {
    const fs = createMemoryFs();
    for (const [path, text] of Object.entries(entries)) fs.writeFile(path, text);
    return fs;
  };

  it("reads a stored file under any spelling of its path, in the asked encoding", () => {
    const fs = fsWith({ "C:\\srv\\a.cfg": "héllo" });
    const read = (encoding?: "utf8" | "latin1" | "hex" | "base64" | "ascii") => (encoding ? fs.readFile("C:\\srv\\assets\\..\\A.CFG", encoding) : fs.readFile("c:/srv/a.cfg"));
    expect(read("utf8")).toBe("héllo");
    expect(read("latin1")).toBe("hÃ©llo");
    expect(read("ascii")).toBe("hC)llo");
    expect(read("hex")).toBe("68c3a96c6c6f");
    expect(read("base64")).toBe("aMOpbGxv");
    expect(Array.from(read() as Uint8Array)).toEqual([0x68, 0xc3, 0xa9, 0x6c, 0x6c, 0x6f]);
  });

  it("fails on a missing file or folder with ENOENT and the path as asked", () => {
    const fs = fsWith({ "C:/srv/a.cfg": "x" });
    const failures: [() => unknown, string][] = [
      [() => fs.readFile("C:\\srv\\b.cfg"), "ENOENT: no such file or virtual mount, open 'C:\\srv\\b.cfg'"],
      [() => fs.stat("C:/nope"), "ENOENT: no such file or virtual mount, stat 'C:/nope'"],
      [() => fs.rename("C:/srv/b.cfg", "C:/srv/c.cfg"), "ENOENT: no such file or virtual mount, rename 'C:/srv/b.cfg'"],
      [() => fs.readdir("C:/other"), "ENOENT: no such virtual directory, scandir 'C:/other'"],
    ];
    for (const [run, text] of failures) {
      expect(run).toThrow(text);
      try {
        run();
      } catch (err) {
        expect((err as { code?: string }).code).toBe("ENOENT");
      }
    }
  });

  it("registers every parent folder and lists the sorted names directly under one", () => {
    const fs = fsWith({ "C:/srv/zone/b.lvl": "", "C:/srv/zone/A.cfg": "", "C:/srv/zone/maps/m.lvl": "", "C:/srv/server.xml": "" });
    fs.addFolder("C:/srv/empty");
    expect(fs.readdir("C:\\SRV\\zone")).toEqual(["a.cfg", "b.lvl", "maps"]);
    expect(fs.readdir("C:/srv")).toEqual(["empty", "server.xml", "zone"]);
    expect(fs.readdir("C:/")).toEqual(["srv"]);
    expect(fs.readdir("C:/srv/empty")).toEqual([]);
    expect(fs.stat("c:/srv/zone").isDirectory()).toBe(true);
    expect(fs.stat("c:/srv/zone/a.cfg").size).toBe(0);
  });

  it("appends, renames and forgets everything on clear", () => {
    const fs = fsWith({ "/logs/a.txt": "one" });
    fs.appendFile("/logs/a.txt", "+two");
    fs.appendFile("/logs/new.txt", "fresh");
    fs.rename("/logs/a.txt", "/logs/b.txt");
    expect(fs.readFile("/logs/b.txt", "utf8")).toBe("one+two");
    expect(fs.readFile("/logs/new.txt", "utf8")).toBe("fresh");
    expect(fs.exists("/logs/a.txt")).toBe(false);
    fs.clear();
    expect(fs.exists("/logs")).toBe(false);
  });
});
