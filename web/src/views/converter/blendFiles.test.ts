import { describe, expect, it } from "vitest";
import { blendedPath, convertedCellPath, editedPath, seamlessCopyPath } from "./blendFiles";

describe("blend file names", () => {
  it.each([
    [seamlessCopyPath("/art/floor.bmp", false), "/art/floor_seamless.png"],
    [seamlessCopyPath("C:\\art\\floor.jpg", true), "C:\\art\\floor-b.png"],
    [blendedPath("/art/floor.jpg"), "/art/floor_blended.jpg"],
    [convertedCellPath("/art/rock.bmp"), "/art/rock_converted.png"],
    [editedPath("C:/art/stone.bmp"), "C:/art\\stone_edited.bmp"],
    [editedPath("/art/noext"), "/art\\noext_edited.png"],
    [editedPath("/art/"), "/art\\texture_edited.png"],
  ])("%s", (got, expected) => {
    expect(got).toBe(expected);
  });
});
