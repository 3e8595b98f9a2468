import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LvlLevel } from "../formats/lvl";
import { newLevel } from "./newLevel";
import { LvlPreviewCanvas, type LvlPreviewCanvasProps } from "./LvlPreviewCanvas";

const level = (width: number, height: number): LvlLevel => newLevel(width, height);

function props(l: LvlLevel, over: Partial<LvlPreviewCanvasProps> = {}): LvlPreviewCanvasProps {
  return {
    levelData: l, filePath: "/z/a.lvl", floorSprites: new Map(), objectSprites: new Map(), physicsZpk: null, visionZpk: null,
    activeTab: "physics", selectedAsset: { type: "physics", physicsValue: 5 }, fillMode: false, ...over,
  };
}

describe("LvlPreviewCanvas", () => {
  beforeEach(() => vi.spyOn(console, "error").mockImplementation(() => {}));
  afterEach(() => cleanup());

  it("paints with the right button and undoes and redoes with the keys", () => {
    const l = level(8, 8);
    const onTilesUpdate = vi.fn();
    render(<LvlPreviewCanvas {...props(l, { onTilesUpdate })} />);
    const canvas = screen.getByTestId("lvl-canvas");
    fireEvent.pointerDown(canvas, { button: 2, clientX: 20, clientY: 20 });
    fireEvent.pointerUp(canvas, { button: 2, clientX: 20, clientY: 20 });
    expect(l.tiles[1 * 8 + 1].bitsC & 31).toBe(5);
    expect(onTilesUpdate).toHaveBeenCalled();
    fireEvent.keyDown(canvas, { key: "z", ctrlKey: true });
    expect(l.tiles[9].bitsC & 31).toBe(0);
    fireEvent.keyDown(canvas, { key: "y", ctrlKey: true });
    expect(l.tiles[9].bitsC & 31).toBe(5);
  });

  it("asks before a fill of more than 10000 tiles", () => {
    const l = level(101, 100);
    render(<LvlPreviewCanvas {...props(l, { activeTab: "floors", fillMode: true, selectedAsset: { type: "floors", bloName: "f_default.blo", zpkName: "default.zpk" } })} />);
    l.tiles.forEach((t) => (t.bitsA = 3));
    fireEvent.pointerDown(screen.getByTestId("lvl-canvas"), { button: 0, clientX: 5, clientY: 5 });
    fireEvent.click(screen.getByText("Fill 10100 Tiles"));
    expect(l.tiles.every((t) => (t.bitsA & 127) === 0)).toBe(true);
  });
});
