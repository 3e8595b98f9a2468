import { expect, it } from "vitest";
import { namedArenasOf } from "./namedArenas";

it("reads the names of NamedArena0..9 sections in file order", () => {
  const text = [
    "LvlFile=a.lvl",
    "[NAMEDARENA1]",
    "; comment",
    "Name = Public ",
    "[NamedArena2]",
    "name=",
    "[NamedArena10]",
    "name=Too Far",
    "[namedarena0]",
    "=broken",
    "name=Duel",
    "[Arena]",
    "name=Not an arena",
  ].join("\r\n");
  expect(namedArenasOf(text)).toEqual(["Public", "Duel"]);
});
