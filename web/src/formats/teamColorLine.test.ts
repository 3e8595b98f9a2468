import { describe, expect, it } from "vitest";
import { formatTeamColorLine, parseTeamColorLine } from "./teamColorLine";

describe("team colour line", () => {
  it.each([
    ["Colors=0x003000,0x008000,0x00ff00", [0x003000, 0x008000, 0x00ff00]],
    ["colors = #A0B0C0, 102030 ,0XfFfFfF", [0xa0b0c0, 0x102030, 0xffffff]],
    ["0x000001,0x000002,0x000003", [1, 2, 3]],
  ])("reads %j", (line, expected) => {
    expect(parseTeamColorLine(line)).toEqual(expected);
  });

  it.each([
    "Colors=0x003000,0x008000",
    "Colors=0x003000,0x008000,0x00ff00,0x111111",
    "Colors=0x00300,0x008000,0x00ff00",
    "Colors=0xGG3000,0x008000,0x00ff00",
    "",
  ])("ignores %j", (line) => {
    expect(parseTeamColorLine(line)).toBeNull();
  });

  it("writes upper-case hex with grey for an unset colour, and reads it back", () => {
    const line = formatTeamColorLine([0xabcdef, null, 0x0000ff]);
    expect(line).toBe("Colors=0xABCDEF,0x808080,0x0000FF");
    expect(parseTeamColorLine(line)).toEqual([0xabcdef, 0x808080, 0x0000ff]);
  });
});
