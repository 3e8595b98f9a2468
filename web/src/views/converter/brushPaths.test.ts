import { describe, expect, it, vi } from "vitest";

vi.mock("../../ipc/transport", () => ({ invoke: vi.fn() }));
import { invoke } from "../../ipc/transport";
import { brushPathsAvailable, nativeBrushProblem, resolveBrushPath, runStroke, type Stroke } from "./brushPaths";

const none = { webgl: false, worker: false, native: false };

describe("brush paths", () => {
  it.each([
    [{ webgl: true, worker: true, native: true }, "webgl"],
    [{ webgl: false, worker: true, native: true }, "worker"],
    [{ webgl: false, worker: false, native: true }, "native"],
    [none, "cpu"],
  ] as const)("auto with %j takes %s", (available, expected) => {
    expect(resolveBrushPath("auto", available)).toBe(expected);
  });

  it("keeps an explicit choice", () => {
    expect(resolveBrushPath("worker", none)).toBe("worker");
  });

  const stroke = (): Stroke => ({
    kind: "seamless-edge", points: [[1, 1]], radius: 2, strength: 1, mode: "normal",
    edges: { left: true, right: true, top: false, bottom: false }, blend: null,
  });

  it("sends native strokes to the back end and takes its buffer", async () => {
    vi.mocked(invoke).mockResolvedValueOnce([9, 9, 9, 9]);
    const image = { data: new Uint8ClampedArray([1, 2, 3, 4]), width: 1, height: 1 };
    await runStroke("native", image, stroke());
    expect(invoke).toHaveBeenCalledWith("apply_brush_blend", expect.objectContaining({ x: 1, y: 1, radius: 2, width: 1, height: 1 }));
    expect(Array.from(image.data)).toEqual([9, 9, 9, 9]);
  });

  it("keeps the image unchanged when a native stroke fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(invoke).mockRejectedValueOnce("Failed to apply brush: radius");
    const image = { data: new Uint8ClampedArray(4 * 4 * 4).fill(50), width: 4, height: 4 };
    await runStroke("native", image, { ...stroke(), points: [[0, 0], [3, 3]] });
    expect(image.data.every((v) => v === 50)).toBe(true);
  });

  it.each([
    [1024, 1024, true],
    [512, 2048, true],
    [1025, 1024, false],
    [2048, 2048, false],
  ] as const)("the native path takes %i × %i: %s", (width, height, fits) => {
    expect(nativeBrushProblem(width, height) === null).toBe(fits);
    expect(brushPathsAvailable(width, height).native).toBe(fits);
  });

  it("auto never picks native for a texture the command's JSON cannot carry", () => {
    const available = { ...brushPathsAvailable(2048, 2048), webgl: false, worker: false };
    expect(resolveBrushPath("auto", available)).toBe("cpu");
  });

  it("refuses a 2048 × 2048 native stroke without building the request", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(invoke).mockClear();
    const image = { data: new Uint8ClampedArray(2048 * 2048 * 4).fill(50), width: 2048, height: 2048 };
    await runStroke("native", image, stroke());
    expect(invoke).not.toHaveBeenCalled();
    expect(image.data[0]).toBe(50);
    expect(String(errors.mock.calls.at(-1)?.[1])).toContain("up to 1,048,576 pixels");
  });
});
