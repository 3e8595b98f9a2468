// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LIOParser, LioType, type LioGraphic, type LioSound } from "./lio";

const common = (type: number, id = 4) => `${type},v25,${id},"Gate",10,20,32,48,0,-1`;
const zeros = (n: number) => new Array(n).fill("0").join(",");

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("LIOParser lines", () => {
  it("reads the common fields and a door's graphic and sounds", () => {
    const line = `${common(1)},1,2,3,4,500,7,1,0,None,None,3,0,-5,6,7,100,uiwav,open,1,0,None,None,0,0`;
    const e = LIOParser.parseLine(line)!;
    expect(e.general).toEqual({
      type: 1,
      version: "v25",
      id: 4,
      name: "Gate",
      offsetX: 10,
      offsetY: 20,
      width: 32,
      height: 48,
      relativeId: 0,
      huntFrequency: -1,
    });
    expect(e.typeData).toMatchObject({ physicsWidth: 3, openOdds: 500, linkedDoorId: 7 });
    expect((e.typeData.graphic as LioGraphic).blobName).toBe("None");
    expect((e.typeData.graphic as LioGraphic).hue).toBe(-5);
    expect(e.typeData.openSound).toEqual({ blobName: "uiwav", blobId: "open", simultaneous: 1, unknown: 0 });
    expect(e.rawLine).toBe(line);
    expect(LIOParser.serializeLine(e)).toBe(line);
  });

  it("writes an empty sprite name as None", () => {
    const e = LIOParser.createEntry(LioType.Door, 1, "d", 0, 0, 16, 16);
    (e.typeData.graphic as LioGraphic).blobName = "";
    const fields = LIOParser.serializeLine(e).split(",");
    expect(fields.slice(18, 20)).toEqual(["None", "Metac"]);
  });

  it.each([
    ['a quoted comma stays in the field', `8,v25,1,"a,b",0,0,0,0,0,0,0,-1,"x"`, "a,b", "x"],
    ["a quote discards what the field held before it", `8,v25,1,x"y",0,0,0,0,0,0,0,-1,"t"`, "y", "t"],
    ["doubled quotes inside quotes are one quote", `8,v25,1,"say ""hi""",0,0,0,0,0,0,0,-1,""`, 'say "hi"', ""],
  ])("%s", (_, line, name, text) => {
    const e = LIOParser.parseLine(line)!;
    expect(e.general.name).toBe(name);
    expect(e.typeData.text).toBe(text);
    expect(LIOParser.parseLine(LIOParser.serializeLine(e))).toMatchObject({ general: { name }, typeData: { text } });
  });

  it("skips a line of 9 fields silently and warns about an unknown kind", () => {
    const warn = vi.spyOn(console, "warn");
    expect(LIOParser.parseLine("1,v25,1,a,0,0,0,0,0")).toBeNull();
    expect(warn).not.toHaveBeenCalled();
    expect(LIOParser.parseLine(common(11))).toBeNull();
    expect(warn).toHaveBeenCalledWith("Unknown LIO type:", "11");
  });

  it("gives missing, empty, None and unreadable numbers their defaults", () => {
    const e = LIOParser.parseLine(`${common(7)},,None,abc`)!;
    expect(e.typeData).toMatchObject({ frequency: -1, playOdds: 1000, triggerOnEntry: 1, triggerDelay: 500 });
    expect(e.typeData).toMatchObject({ inactiveFrame: -1, soundBlobName: "None", simultaneous: 1 });
  });
});

describe("LIOParser kinds that keep raw fields", () => {
  it("keeps a flag's fields past the 77th when written back", () => {
    const line = `${common(3)},${zeros(30)},"3&!4",${zeros(36)},extra1,"q",7`;
    const e = LIOParser.parseLine(line)!;
    expect(e.typeData.skillLogic).toBe("3&!4");
    e.typeData.oddsOfAppearance = 250;
    const out = LIOParser.serializeLine(e).split(",");
    expect(out).toHaveLength(80);
    expect(out[10]).toBe("250");
    expect(out.slice(77)).toEqual(["extra1", '"q"', "7"]);
  });

  it("writes parallax and nested lines from their raw fields unchanged", () => {
    for (const line of [`${common(9)},5,-5,1,2,99`, `${common(10)},"inner.lio",3`]) {
      expect(LIOParser.serializeLine(LIOParser.parseLine(line)!)).toBe(line);
    }
    expect(LIOParser.parseLine(`${common(10)},"inner.lio"`)!.typeData.nestedFile).toBe("inner.lio");
  });

  it("always writes a portal with exactly 36 fields, the last being 0", () => {
    const long = `${common(6)},${zeros(24)},None,None,0,x,y,z`;
    const out = LIOParser.serializeLine(LIOParser.parseLine(long)!).split(",");
    expect(out).toHaveLength(36);
    expect(out[35]).toBe("0");
  });
});

describe("LIOParser.createEntry", () => {
  it.each([
    [LioType.Door, 34],
    [LioType.Switch, 51],
    [LioType.Flag, 77],
    [LioType.WarpField, 18],
    [LioType.Hide, 31],
    [LioType.Portal, 36],
    [LioType.Sound, 29],
    [LioType.Text, 13],
    [LioType.Parallax, 10],
    [LioType.Nested, 10],
  ])("kind %i is written with %i fields and reads back the same", (type, count) => {
    const e = LIOParser.createEntry(type, 2, "new", 1, 2, 3, 4);
    const line = LIOParser.serializeLine(e);
    expect(line.split(",")).toHaveLength(count);
    const back = LIOParser.parseLine(line)!;
    expect(back.general).toEqual(e.general);
    const { rawFields: _a, ...model } = e.typeData;
    expect(back.typeData).toMatchObject(model);
  });

  it("gives a flag, a hide and a portal their kind defaults", () => {
    const flag = LIOParser.createEntry(LioType.Flag, 1, "f", 0, 0, 0, 0).typeData;
    expect(flag).toMatchObject({ oddsOfAppearance: 1000, maxPlayerCount: 300, dropDelay: 4500, flagGraphicRow: 1 });
    expect(flag.terrain).toEqual(new Array(16).fill(1));
    expect((flag.dropSound as LioSound).blobId).toBe("Wav00405");
    const hide = LIOParser.createEntry(LioType.Hide, 1, "h", 0, 0, 0, 0).typeData;
    expect(hide).toMatchObject({ maxPlayerDistance: 99999, assignFrequency: -1, turretSwitchedFrequency: -2 });
    const portal = LIOParser.createEntry(LioType.Portal, 1, "p", 0, 0, 0, 0).typeData;
    expect(portal).toMatchObject({ frequency: -1, damageIgnoreTime: 100, portalSoundBlobId: "warpin" });
  });
});

describe("LIOParser files", () => {
  it("reads CR LF files, skips blank and bad lines, and writes LF without a final break", () => {
    const warn = vi.spyOn(console, "warn");
    const text = `${common(8, 3)},0,-1,"a"\r\n\r\n  \r\n${common(8, 9)},0,-1,"b"\r\n1,2\r\n${common(42)}\r\n${common(8, 4)},0,-1,"c"\r\n`;
    const entries = LIOParser.parse(text);
    expect(entries.map((e) => e.general.id)).toEqual([3, 9, 4]);
    expect(warn).toHaveBeenCalledWith("Unknown LIO type:", "42");
    const out = LIOParser.serialize(entries);
    expect(out).not.toContain("\r");
    expect(out.endsWith("\n")).toBe(false);
    expect(out.split("\n")).toHaveLength(3);
    expect(LIOParser.getNextId(entries)).toBe(10);
    expect(LIOParser.getNextId([])).toBe(1);
  });
});
