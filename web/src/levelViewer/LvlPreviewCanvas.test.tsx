import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LvlLevel } from "../formats/lvl";
import { newLevel } from "./newLevel";
import { newEntity } from "./entityEdits";
import { lioStore } from "../stores/lioStore";
import { defaultZpkHeader, type ZpkSprite } from "../formats/zpk";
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

  it("copies and pastes selected entities with the keys, undoes the paste and creates objects from the right-click menu", () => {
    const l = level(64, 64);
    l.objects = [{ fileName: "o_a.blo", id: "rock.zpk" }];
    l.entities = [newEntity(0, 0, 32, 32)];
    const sprite: ZpkSprite = { version: 4, header: defaultZpkHeader(), palette: new Uint32Array(256), userData: new Uint8Array(0), frames: [{ x: 0, y: 0, width: 16, height: 16, pixels: new Uint8Array(256) }] };
    render(<LvlPreviewCanvas {...props(l, { activeTab: "objects", selectedAsset: null, objectSprites: new Map([[0, sprite]]) })} />);
    const canvas = screen.getByTestId("lvl-canvas");
    fireEvent.pointerDown(canvas, { button: 0, clientX: 40, clientY: 40 });
    fireEvent.pointerUp(canvas, { button: 0, clientX: 40, clientY: 40 });
    fireEvent.keyDown(canvas, { key: "c", ctrlKey: true });
    fireEvent.keyDown(canvas, { key: "v", ctrlKey: true });
    expect(l.entities).toHaveLength(2);
    fireEvent.keyDown(canvas, { key: "z", ctrlKey: true });
    expect(l.entities).toHaveLength(1);
    fireEvent.keyDown(canvas, { key: "z", ctrlKey: true, shiftKey: true });
    expect(l.entities).toHaveLength(2);
    cleanup();
    lioStore.getState().clear();
    render(<LvlPreviewCanvas {...props(l, { activeTab: "lio" })} />);
    fireEvent.pointerDown(screen.getByTestId("lvl-canvas"), { button: 2, clientX: 300, clientY: 200 });
    fireEvent.click(screen.getByText("WarpField"));
    expect(lioStore.getState().entries.map((e) => [e.general.type, e.general.offsetX, e.general.offsetY])).toEqual([[4, 300, 200]]);
  });
});
