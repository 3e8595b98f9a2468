import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../../ipc/transport", () => ({ invoke: vi.fn() }));
vi.mock("./blendFiles", async (original) => ({
  ...(await original<typeof import("./blendFiles")>()),
  loadRgba: vi.fn(async (path: string) => {
    if (path.endsWith("broken.png")) throw new Error("not an image");
    return { data: new Uint8ClampedArray(4 * 4 * 4).fill(200), width: 4, height: 4 };
  }),
}));
import { blendStore, newGridCell } from "../../stores/blendStore";
import { useAppStore } from "../../stores/useAppStore";
import { dropOnGrid, enterOffsetView, leaveOffsetView, paintCell, setGridDropLocator } from "./blendActions";

const image = (w: number, h: number) => {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < data.length; i++) data[i] = (i * 13) & 255;
  return { data, width: w, height: h };
};

beforeEach(() => blendStore.getState().reset());

describe("offset view", () => {
  it("shifts texture A by half and back, painting across the centre lines in between", async () => {
    const original = image(16, 8);
    blendStore.getState().setCell(0, newGridCell(original, "/a.png"));
    expect(enterOffsetView()).toBe(true);
    expect(blendStore.getState().previewMode).toBe("offset");
    expect(Array.from(blendStore.getState().gridTextures[0]!.imageData!.data.slice(0, 4))).toEqual(
      Array.from(original.data.slice((4 * 16 + 8) * 4, (4 * 16 + 8) * 4 + 4)),
    );
    leaveOffsetView();
    expect(Array.from(blendStore.getState().gridTextures[0]!.imageData!.data)).toEqual(Array.from(original.data));

    const big = image(64, 64);
    blendStore.getState().setCell(0, newGridCell(big, "/a.png"));
    blendStore.getState().setBrushSize(5);
    enterOffsetView();
    await paintCell(0, [[32, 32]]);
    leaveOffsetView();
    const after = blendStore.getState().gridTextures[0]!;
    expect(after.hasUnsavedChanges).toBe(true);
    expect(Array.from(after.imageData!.data)).not.toEqual(Array.from(big.data));
    // Back in place the painted seams lie at the corners; the middle, far from them, is untouched.
    const mid = (32 * 64 + 32) * 4;
    expect(Array.from(after.imageData!.data.slice(mid, mid + 4))).toEqual(Array.from(big.data.slice(mid, mid + 4)));
    expect(Array.from(after.imageData!.data.slice(0, 4))).not.toEqual(Array.from(big.data.slice(0, 4)));
  });

  it("refuses a texture above 16,777,216 pixels with a warning", () => {
    const addError = vi.spyOn(useAppStore.getState(), "addError").mockImplementation(() => {});
    blendStore.getState().setCell(0, newGridCell({ data: new Uint8ClampedArray(4), width: 4097, height: 4096 }, "/big.png"));
    expect(enterOffsetView()).toBe(false);
    expect(blendStore.getState().previewMode).toBe("result");
    expect(addError).toHaveBeenCalledWith(expect.stringMatching(/too large for offset mode/));
  });
});

describe("native brush on a large texture", () => {
  it("paints nothing and says why once, whatever the number of dabs", async () => {
    const { invoke } = await import("../../ipc/transport");
    vi.mocked(invoke).mockClear();
    const addError = vi.spyOn(useAppStore.getState(), "addError").mockImplementation(() => {});
    const big = { data: new Uint8ClampedArray(2048 * 2048 * 4).fill(7), width: 2048, height: 2048 };
    blendStore.getState().setCell(0, newGridCell(big, "/big.png"));
    blendStore.getState().set({ brushProcessingMode: "native" });
    await paintCell(0, [[10, 10]]);
    await paintCell(0, [[20, 20]]);
    expect(invoke).not.toHaveBeenCalled();
    expect(addError).toHaveBeenCalledTimes(1);
    expect(addError).toHaveBeenCalledWith(expect.stringContaining("2048 × 2048"));
    expect(blendStore.getState().gridTextures[0]!.hasUnsavedChanges).toBeFalsy();
  });
});

describe("mirror seam brush", () => {
  it("pulls the painted pixels toward their mirror across the enabled edges only", async () => {
    const { setMirrorSeamBrush } = await import("./blendActions");
    const img = image(16, 8);
    blendStore.getState().setCell(0, newGridCell(img, "/a.png"));
    blendStore.getState().set({ blendLeft: true, blendRight: true, blendTop: false, blendBottom: false });
    blendStore.getState().setBrushSize(3);
    blendStore.getState().setBrushStrength(1);
    setMirrorSeamBrush(true);
    try {
      await paintCell(0, [[2, 4]]);
    } finally {
      setMirrorSeamBrush(false);
    }
    const out = blendStore.getState().gridTextures[0]!.imageData!.data;
    // At the brush centre the weight is full: the pixel takes its horizontal mirror (x 13), not its vertical one.
    const at = (4 * 16 + 2) * 4, mirror = (4 * 16 + 13) * 4;
    expect(Array.from(out.slice(at, at + 3))).toEqual(Array.from(img.data.slice(mirror, mirror + 3)));
    expect(out[at + 3]).toBe(img.data[at + 3]);
    const far = (4 * 16 + 9) * 4;
    expect(Array.from(out.slice(far, far + 4))).toEqual(Array.from(img.data.slice(far, far + 4)));
  });
});

describe("files dropped on the blend grid", () => {
  it("fill the cell under the drop point; a drop beside the grid or with no grid shown is left to the converter", async () => {
    const s = blendStore.getState();
    s.addGridCells("right");
    s.addGridCells("bottom");
    // a 2 x 2 grid of 100 px cells at the window's top-left corner
    setGridDropLocator((x, y) => (x < 0 || y < 0 || x >= 200 || y >= 200 ? -1 : Math.floor(y / 100) * 2 + Math.floor(x / 100)));
    try {
      expect(dropOnGrid("/art/b.png", 150, 20)).toBe(true);
      expect(dropOnGrid("/art/d.png", 150, 150)).toBe(true);
      expect(dropOnGrid("/art/away.png", 450, 20)).toBe(false);
      await vi.waitFor(() => expect(blendStore.getState().gridTextures[3]?.path).toBe("/art/d.png"));
      const cells = blendStore.getState().gridTextures;
      expect(cells.map((c) => c?.path ?? null)).toEqual([null, "/art/b.png", null, "/art/d.png"]);
      expect(blendStore.getState().textureBPath).toBe("/art/b.png");
      expect(cells[3]!.imageData!.width).toBe(4);

      const addError = vi.spyOn(useAppStore.getState(), "addError").mockImplementation(() => {});
      expect(dropOnGrid("/art/broken.png", 20, 150)).toBe(true);
      await vi.waitFor(() => expect(addError).toHaveBeenCalledWith("Failed to load image: not an image"));
      expect(blendStore.getState().gridTextures[2]).toBeNull();
    } finally {
      setGridDropLocator(null);
    }
    expect(dropOnGrid("/art/c.png", 20, 20)).toBe(false);
  });
});
