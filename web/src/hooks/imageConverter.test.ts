import { beforeEach, describe, expect, it, vi } from "vitest";
import { createAppStore, DEFAULT_OPTIONS } from "../stores/appStore";
import { createLoadingStore } from "../stores/loadingStore";
import { BUILT_IN_PRESETS, optionsWithPreset, readRecent } from "../stores/converterPresets";
import {
  archiveFileName,
  createImageConverter,
  descriptionProblem,
  intermediateBmpCandidates,
  processBatch,
  type BatchItem,
} from "./imageConverter";

type Handler = (args: Record<string, unknown>) => unknown;

function setup(handlers: Record<string, Handler> = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const invoke = vi.fn(async (command: string, args: Record<string, unknown>) => {
    calls.push([command, args]);
    const h = handlers[command];
    if (h) return h(args);
    if (command === "convert_bmp_to_zpk") return "Created BLO file 'x.blo' with ZPK entry 'tank.zpk'";
    if (command === "file_exists") return false;
    return "ok";
  });
  const app = createAppStore();
  const loading = createLoadingStore();
  const converter = createImageConverter({ invoke: invoke as never, app, loading, sleep: async () => {}, makeFolder: vi.fn(async () => {}) });
  app.setState({ bloFilename: "o_tank", copyToMapFolder: false, copyToInstall: false, copyToDev: false, options: { ...DEFAULT_OPTIONS, category: "vehicle", description: "tank" } });
  return { calls, app, loading, converter, commands: () => calls.map((c) => c[0]) };
}

beforeEach(() => localStorage.clear());

describe("paths", () => {
  it.each([
    ["F:/art/tank.png", "o_tank", "F:/art/tank.bmp", "F:/art/o_tank.blo"],
    ["C:\\art\\tank.PNG", "o_tank.blo", "C:\\art\\tank.bmp", "C:\\art\\o_tank.blo"],
    ["/home/u/art/tank.png", "o_tank.BLO", "/home/u/art/tank.bmp", "/home/u/art/o_tank.BLO"],
  ])("%s with archive %s: BMP %s, archive %s", async (image, bloName, bmp, archive) => {
    const { app, converter, calls } = setup();
    app.setState({ bloFilename: bloName });
    await converter.convertComplete(image, app.getState().options);
    expect(calls.find((c) => c[0] === "convert_png_to_bmp")![1]).toMatchObject({ inputPath: image, outputPath: bmp });
    expect(calls.find((c) => c[0] === "convert_bmp_to_zpk")![1]).toMatchObject({ inputPath: bmp, outputPath: archive });
    expect(app.getState().conversionStage).toBe("complete");
    expect(app.getState().successMessages).toContain("Complete! Created BLO file 'x.blo' with ZPK entry 'tank.zpk'");
  });

  it("never writes the palette BMP over a .bmp source", () => {
    expect(intermediateBmpCandidates("/art/tank.BMP")).toEqual(["/art/converted/tank.bmp"]);
    expect(intermediateBmpCandidates("C:\\art\\tank.bmp")).toEqual(["C:\\art\\converted\\tank.bmp"]);
    expect(archiveFileName("x")).toBe("x.blo");
  });

  it.each([
    { existing: [], bmp: "/art/tank.bmp" },
    { existing: ["/art/tank.bmp"], bmp: "/art/converted/tank.bmp" },
    { existing: ["/art/tank.bmp", "/art/converted/tank.bmp"], bmp: "/art/converted/tank_v1.bmp" },
  ])("with $existing taken the palette BMP goes to $bmp and the archive step reads it there", async ({ existing, bmp }) => {
    const { app, converter, calls } = setup({
      file_exists: (a) => existing.includes(a.path as string),
      find_available_filename: (a) => (a.basePath as string).replace(/\.bmp$/, "_v1.bmp"),
    });
    await converter.convertComplete("/art/tank.png", app.getState().options);
    expect(calls.find((c) => c[0] === "convert_png_to_bmp")![1].outputPath).toBe(bmp);
    expect(calls.find((c) => c[0] === "convert_bmp_to_zpk")![1].inputPath).toBe(bmp);
    expect(app.getState().convertedBmpPath).toBe(bmp);
  });

  it("refuses a description whose entry name the archive would cut", () => {
    expect(descriptionProblem("tank")).toBeNull();
    expect(descriptionProblem("a".repeat(27))).toBeNull();
    expect(descriptionProblem("a".repeat(28))).toMatch(/'a{28}\.zpk' takes 32 bytes, an archive entry name holds at most 31/);
    expect(descriptionProblem("é".repeat(14))).toMatch(/takes 32 bytes/);
  });
});

describe("convertComplete", () => {
  it("sends the options as the back end names them and records metadata and recent values", async () => {
    const { app, converter, calls } = setup();
    app.getState().setOptions({ preserveSeamless: undefined as unknown as boolean, frameWidth: 48, frameHeight: 40 });
    await converter.convertComplete("/art/tank.png", app.getState().options);
    expect(calls.find((c) => c[0] === "convert_png_to_bmp")![1].options).toEqual({
      max_colors: 256,
      enable_dithering: false,
      preserve_transparency: true,
      clean_isolated_transparency: false,
      transparency_buffer: 0,
      target_width: 48,
      target_height: 40,
      preserve_seamless: true,
    });
    const zpk = calls.find((c) => c[0] === "convert_bmp_to_zpk")![1];
    expect(zpk).toMatchObject({ frameWidth: 48, frameHeight: 40, category: "vehicle", description: "tank", lightCount: null, authoredFlags: null });
    expect(JSON.parse(localStorage.getItem("zpk_metadata_tank.png")!)).toMatchObject({ category: "vehicle", bloFilename: "o_tank.blo", frameWidth: 48 });
    expect(readRecent("recent_bloFilename")).toEqual(["o_tank.blo"]);
  });

  it.each([
    { pause: true, frame: 128, paused: true },
    { pause: true, frame: 256, paused: false },
    { pause: false, frame: 128, paused: false },
  ])("pause $pause with a $frame px frame of a 256 px image: paused $paused", async ({ pause, frame, paused }) => {
    const { app, converter, commands } = setup();
    app.setState({ pauseForReview: pause, originalWidth: 256, originalHeight: 256 });
    app.getState().setOptions({ frameWidth: frame, frameHeight: frame });
    await converter.convertComplete("/art/tank.png", app.getState().options);
    expect(commands().includes("convert_bmp_to_zpk")).toBe(!paused);
    expect(app.getState().conversionStage).toBe(paused ? "bmp_ready" : "complete");
    expect(app.getState().isProcessing).toBe(false);
    if (paused) {
      expect(app.getState().pendingConversion).toMatchObject({ bmpPath: "/art/tank.bmp", bloPath: "/art/o_tank.blo" });
      await converter.continueFromBmp("/art/tank.bmp", "/art/o_tank.blo", app.getState().options);
      expect(commands()).toContain("convert_bmp_to_zpk");
      expect(app.getState()).toMatchObject({ conversionStage: "complete", pendingConversion: null });
    }
  });

  it("stops without a call when the archive name is blank, and reports a failed step", async () => {
    const blank = setup();
    blank.app.setState({ bloFilename: "  " });
    await expect(blank.converter.convertComplete("/a.png", blank.app.getState().options)).rejects.toThrow();
    expect(blank.calls).toEqual([]);
    expect(blank.app.getState().errors).toEqual(["BLO filename is required"]);

    const failing = setup({ convert_png_to_bmp: () => Promise.reject("Failed to load image: bad") });
    await expect(failing.converter.convertComplete("/a.png", failing.app.getState().options)).rejects.toBe("Failed to load image: bad");
    expect(failing.app.getState().errors).toEqual([
      "PNG to BMP conversion failed: Failed to load image: bad",
      'Conversion pipeline failed at "Converting PNG to BMP": Failed to load image: bad',
    ]);
    expect(failing.app.getState()).toMatchObject({ conversionStage: "idle", isProcessing: false });
    expect(failing.loading.getState().isLoading).toBe(false);
  });
});

describe("sheets and failed steps", () => {
  it("scales a 4 x 2 sheet of 48 px frames to the whole sheet, not to one frame", async () => {
    const { app, converter, calls } = setup();
    app.setState({ pauseForReview: true, originalWidth: 192, originalHeight: 96 });
    app.getState().setOptions({ frameWidth: 48, frameHeight: 48, columns: 4, rows: 2 });
    await converter.convertComplete("/art/tank.png", app.getState().options);
    expect(calls.find((c) => c[0] === "convert_png_to_bmp")![1].options).toMatchObject({ target_width: 192, target_height: 96 });
    expect(calls.find((c) => c[0] === "convert_bmp_to_zpk")![1]).toMatchObject({ frameWidth: 48, frameHeight: 48, columns: 4, rows: 2 });
    expect(app.getState().conversionStage).toBe("complete");
  });

  it("a later step's failure names that step and leaves no earlier success standing", async () => {
    const { app, converter } = setup({ convert_bmp_to_zpk: () => Promise.reject("Image dimensions (48x48) don't match expected (192x96)") });
    await expect(converter.convertComplete("/art/tank.png", app.getState().options)).rejects.toMatch(/Image dimensions/);
    expect(app.getState().successMessages).toEqual([]);
    expect(app.getState().errors.at(-1)).toBe(
      'Conversion pipeline failed at "Creating ZPK/BLO file": Image dimensions (48x48) don\'t match expected (192x96)',
    );
    expect(app.getState().conversionFailure).toEqual({ step: "Creating ZPK/BLO file", text: "Image dimensions (48x48) don't match expected (192x96)" });
  });
});

describe("copies", () => {
  it("skips a blank path silently, reports a failure and still runs the next copy, and says what it replaced", async () => {
    const { app, converter, calls } = setup({
      copy_blo_to_map_folder: (a) => (a.mapFolder === "/install" ? Promise.reject("Map folder does not exist: /install") : "Copied"),
      file_exists: (a) => a.path === "/dev/o_tank.blo",
    });
    app.setState({ copyToMapFolder: true, mapFolderPath: " ", copyToInstall: true, morvaskInstallPath: "/install", copyToDev: true, morvaskDevPath: "/dev" });
    await converter.convertComplete("/art/tank.png", app.getState().options);
    expect(calls.filter((c) => c[0] === "copy_blo_to_map_folder").map((c) => c[1].mapFolder)).toEqual(["/install", "/dev"]);
    expect(app.getState().errors).toEqual(["Failed to copy to Install Directory: Map folder does not exist: /install"]);
    expect(app.getState().successMessages).toContain("Copied to Dev Directory (replaced /dev/o_tank.blo)");
    expect(app.getState().successMessages.some((m) => m.includes("Map Folder"))).toBe(false);
  });

  it("answers the editor launch's error when the command is missing", async () => {
    const { app, converter } = setup({ launch_vornexeditor: () => Promise.reject("Unknown command: launch_vornexeditor") });
    app.setState({ openEditorAfterConversion: true, vornexEditorPath: "/opt/editor.exe" });
    await converter.convertComplete("/art/tank.png", app.getState().options);
    expect(app.getState().errors).toEqual(["Failed to launch VornexEditor: Unknown command: launch_vornexeditor"]);
    expect(app.getState().conversionStage).toBe("complete");
  });
});

describe("presets", () => {
  it("keeps a non-blank category and description, else takes the preset's", () => {
    const vehicle = BUILT_IN_PRESETS.find((p) => p.id === "vehicle")!;
    const kept = optionsWithPreset({ ...DEFAULT_OPTIONS, description: "tank", category: "" }, vehicle);
    expect(kept).toMatchObject({ description: "tank", category: "vehicle", rows: 4, columns: 8, ySortAdjust: 24, frameWidth: 48 });
  });
});

describe("batch", () => {
  it("marks a failed item error, runs the next one, and skips completed ones", async () => {
    const items: BatchItem[] = [
      { id: "1", path: "/a/one.png", name: "one.png", status: "completed" },
      { id: "2", path: "/a/two.png", name: "two.png", status: "pending" },
      { id: "3", path: "/a/three.jpg", name: "three.jpg", status: "error", error: "old" },
    ];
    const seen: BatchItem[] = [];
    const convert = vi.fn(async (path: string) => {
      if (path.includes("two")) throw "BMP to ZPK/BLO conversion failed";
    });
    await processBatch(items, convert, (it) => seen.push(it));
    expect(convert.mock.calls.map((c) => c[0])).toEqual(["/a/two.png", "/a/three.jpg"]);
    expect(seen.map((s) => [s.id, s.status])).toEqual([["2", "processing"], ["2", "error"], ["3", "processing"], ["3", "completed"]]);
    expect(seen[1].error).toBe("BMP to ZPK/BLO conversion failed");
    expect(seen[3].outputPath).toBe("/a/three.zpk");
  });
});
