import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LioType } from "../formats/lio";
import { defaultZpkHeader, type ZpkSprite } from "../formats/zpk";
import { lioStore } from "../stores/lioStore";
import { ZPKPalettePanel } from "./ZPKPalettePanel";

const overlay: ZpkSprite = {
  version: 4,
  header: { ...defaultZpkHeader(), width: 1, height: 1 },
  palette: new Uint32Array(256),
  userData: new Uint8Array(0),
  frames: Array.from({ length: 32 }, () => ({ x: 0, y: 0, width: 1, height: 1, pixels: new Uint8Array([1]) })),
};

const base = { level: null, floorSprites: new Map(), objectSprites: new Map(), physicsZpk: null, visionZpk: null };

describe("ZPKPalettePanel", () => {
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    lioStore.getState().clear();
  });
  afterEach(() => cleanup());

  it("says when the overlay sprites are missing", () => {
    render(<ZPKPalettePanel {...base} />);
    fireEvent.click(screen.getByText("Physics"));
    expect(screen.getByText("No physics.zpk loaded")).toBeTruthy();
    fireEvent.click(screen.getByText("Vision"));
    expect(screen.getByText("Vision will load when assets are available")).toBeTruthy();
  });

  it("applies heights from a physics cell's menu to its whole group", () => {
    const onPhysicsHeightChange = vi.fn();
    render(<ZPKPalettePanel {...base} physicsZpk={overlay} onPhysicsHeightChange={onPhysicsHeightChange} />);
    fireEvent.click(screen.getByText("Physics"));
    fireEvent.contextMenu(screen.getByTitle("Physics 7"));
    expect(screen.getByText("Green Heights")).toBeTruthy();
    expect(screen.getByText("Applies to all Green tiles (6-10)")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("High:"), { target: { value: "40" } });
    fireEvent.click(screen.getByText("Apply"));
    const [, high] = onPhysicsHeightChange.mock.calls[0] as [number[], number[]];
    expect(high.slice(5, 12)).toEqual([0, 40, 40, 40, 40, 40, 0]);
  });

  it("links the selected doors to the selected switch from the list footer", () => {
    const sw = lioStore.getState().createEntry(LioType.Switch, 0, 0);
    const d1 = lioStore.getState().createEntry(LioType.Door, 32, 0);
    const d2 = lioStore.getState().createEntry(LioType.Door, 64, 0);
    lioStore.getState().setSelection([sw.general.id, d1.general.id, d2.general.id]);
    render(<ZPKPalettePanel {...base} />);
    fireEvent.click(screen.getByText("LIO"));
    expect(screen.getByText("3 sel")).toBeTruthy();
    fireEvent.click(screen.getByText("Link 2D/1S"));
    const doorIds = lioStore.getState().getEntryById(sw.general.id)!.typeData.doorIds as number[];
    expect(doorIds.slice(0, 3)).toEqual([d1.general.id, d2.general.id, 0]);
  });
});
