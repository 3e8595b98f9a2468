import { describe, expect, it } from "vitest";
import { newGridCell } from "../../stores/blendStore";
import { gridCellAt } from "./blendGrid";

describe("blend grid hit test", () => {
  // 3 x 2 cells of 100 px; cell 1 dragged 30 px left and cell 4 doubled, so both overlap a neighbour
  const moved = { ...newGridCell(), dragOffset: { x: -30, y: 0 } };
  const grown = { ...newGridCell(), scale: { x: 2, y: 2 } };
  const cells = [null, moved, null, null, grown, null];
  it.each([
    [10, 10, 0],
    [75, 10, 1], // the moved cell covers the right of cell 0
    [180, 10, -1], // the moved cell has left this part of its square empty
    [150, 150, 4],
    [250, 190, 5], // cell 5 is drawn after the grown cell and wins where both lie
    [150, 250, 4], // the grown cell reaches past its square
    [300, 10, -1],
    [-1, 10, -1],
    [10, 200, -1],
  ])("(%i, %i) hits cell %i", (x, y, want) => {
    expect(gridCellAt(x, y, cells, 3, 100)).toBe(want);
  });
});
