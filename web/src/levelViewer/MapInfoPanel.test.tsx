import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import type { ZpkSprite } from "../formats/zpk";
import { MapInfoPanel } from "./MapInfoPanel";
import { newLevel } from "./newLevel";

afterEach(() => cleanup());

it("shows the content size, the tables up to 20 entries and which sprite sets loaded in full", () => {
  const data = { ...newLevel(2080, 2080), _contentWidth: 40, _contentHeight: 30 };
  data.floors = Array.from({ length: 25 }, (_, i) => ({ fileName: "f_a.blo", id: `f${i}.zpk` }));
  data.objects = [{ fileName: "o_a.blo", id: "crate.zpk" }];
  const sprite = {} as ZpkSprite;
  const level = { path: "/x/a.lvl", name: "a.lvl", data, originalWidth: 40, originalHeight: 30, floorSprites: new Map([[1, sprite]]), objectSprites: new Map([[0, sprite]]), physicsZpk: null, visionZpk: null };
  render(<MapInfoPanel level={level} onClose={() => {}} />);
  const panel = screen.getByRole("region", { name: "Map Info" });
  expect(panel.textContent).toContain("Dimensions40 × 30");
  expect(panel.textContent).toContain("Total Tiles1200");
  expect(panel.textContent).toContain("Floor Sprites1 / 25");
  expect(panel.textContent).toContain("Object Sprites1 / 1 ✓");
  expect(panel.textContent).toContain("19: f_a.blo / f19.zpk");
  expect(panel.textContent).not.toContain("f20.zpk");
  expect(panel.textContent).toContain("... and 5 more");
});
