import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { usePlaygroundStore } from "../stores/useGameStores";
import { CameraWindows } from "./CameraWindows";
import { cameraZoomText, cycleCameraTarget, resizeCamera, wheelZoom, windowHeight } from "./cameraWindows";
import { slotTransform } from "../render/slotPicture";

afterEach(() => {
  cleanup();
  usePlaygroundStore.setState({ spectatorCamSlots: [], spectatorActiveCamSlot: 0 });
});

describe("camera window rules", () => {
  it.each([
    [null, [4, 1, 7], 1, 1],
    [null, [4, 1, 7], -1, 7],
    [4, [4, 1, 7], 1, 7],
    [7, [4, 1, 7], 1, 1],
    [1, [4, 1, 7], -1, 7],
    [-1, [2], 1, 2],
    [3, [], 1, null],
  ] as const)("from %s among %j, step %i goes to %s", (current, living, step, next) =>
    expect(cycleCameraTarget(current, living, step)).toBe(next));

  it("writes the zoom with one decimal and turns it by the wheel within the strip's limits", () => {
    expect(cameraZoomText(1)).toBe("1.0x");
    expect(cameraZoomText(2.25)).toBe("2.3x");
    expect(wheelZoom(1, -100)).toBeCloseTo(1.12);
    expect(wheelZoom(4, -100)).toBe(4);
    expect(wheelZoom(0.25, 100)).toBe(0.25);
  });

  it("resizes from any edge keeping 16:9 under the header, at least 200 wide, moving the window for west and north", () => {
    const start = { left: 100, top: 50, width: 400 };
    expect(windowHeight(400)).toBe(225 + 22);
    expect(resizeCamera(start, "e", 80, 0)).toEqual({ left: 100, top: 50, width: 480 });
    expect(resizeCamera(start, "w", 80, 0)).toEqual({ left: 180, top: 50, width: 320 });
    expect(resizeCamera(start, "s", 0, 90)).toEqual({ left: 100, top: 50, width: 560 });
    expect(resizeCamera(start, "nw", -40, 0)).toEqual({ left: 60, top: 50 - (windowHeight(440) - windowHeight(400)), width: 440 });
    expect(resizeCamera(start, "e", -900, 0).width).toBe(200);
  });

  it("centres the slot's point in its picture", () => expect(slotTransform({ x: 100, y: 50, zoom: 2 }, 400, 224)).toEqual({ x: 0, y: 12, scale: 2 }));
});

describe("camera windows", () => {
  it("float every slot but the active one while spectating, with target name, zoom, cycling, SWITCH and ×", () => {
    const s = usePlaygroundStore.getState();
    act(() => {
      s.addCamSlot(2, "North");
      s.addCamSlot(null, "");
    });
    const draw = vi.fn();
    const props = {
      bodyName: (i: number) => (i === 2 ? "Ann" : i === 5 ? "Bob" : null),
      livingBodies: () => [2, 5],
      slotCamera: () => ({ x: 1, y: 2, zoom: 1 }),
      drawPicture: draw,
    };
    const { rerender } = render(<CameraWindows spectating={false} {...props} />);
    expect(screen.queryAllByTestId("camera-window")).toHaveLength(0);
    rerender(<CameraWindows spectating {...props} />);
    const windows = screen.getAllByTestId("camera-window");
    expect(windows.map((w) => w.textContent)).toEqual([expect.stringContaining("2 North — Ann"), expect.stringContaining("3  — Free")]);
    expect(windows[0].textContent).toContain("1.0x");
    fireEvent.click(screen.getAllByText(">")[0]);
    expect(usePlaygroundStore.getState().spectatorCamSlots[1].targetIndex).toBe(5);
    fireEvent.click(screen.getAllByText("SWITCH")[0]);
    expect(usePlaygroundStore.getState().spectatorActiveCamSlot).toBe(1);
    fireEvent.click(screen.getAllByLabelText("Close")[0]);
    expect(usePlaygroundStore.getState().spectatorCamSlots).toHaveLength(2);
  });
});
