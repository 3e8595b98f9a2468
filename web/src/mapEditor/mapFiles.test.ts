import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAssetLibrary } from "./assetLibrary";
import type { CompiledMapManifest, CompileMapInput } from "./compiledRecords";
import { createMapEditorStore } from "./mapEditorStore";
import { chooseObjectsFolder, floorFolderOf, joinPath, loadObjectLibrary, openCompiledMap, saveCompiledMap, type MapFileDeps } from "./mapFiles";
import type { EditorObject } from "./model";
import { createUndoStore } from "./undoStore";

const object = (id: string, assetId: string): EditorObject => ({ id, assetId, x: 10, y: 20, rotation: 0, scale: 1 });

const manifest: CompiledMapManifest = {
  name: "arena",
  version: 1,
  objects: [{ id: "o1", asset_id: "walls/a.png", x: 5, y: 6, rotation: 0.5, scale: 2, ref_texture_width: 64, ref_texture_height: 64 }],
  floor_tiles: [{ id: "f1", texture_id: "stone.png", x: 128, y: 128 }],
  turrets: [],
  camera_x: 1,
  camera_y: 2,
  zoom: 0.5,
  grid_size: 50,
  asset_scale: 1,
};

function makeDeps(overrides: Partial<MapFileDeps> = {}) {
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  const answers: Record<string, (args?: Record<string, unknown>) => unknown> = {
    compile_map: () => "Compiled map with 2 textures",
    cleanup_temp_textures: () => null,
    load_imap_manifest: () => ({ manifest, texture_ids: ["walls/a.png", "stone.png"], texture_count: 2 }),
    extract_imap_textures_to_temp: () => ({ manifest, texture_paths: { "walls/a.png": "/tmp/x/0.png", "stone.png": "/tmp/x/1.png" } }),
    read_image_as_data_url: (args) => `data:image/png;base64,${String(args?.path)}`,
  };
  const folders = { objects: "/assets", floors: "" };
  const deps: MapFileDeps & { calls: typeof calls; answers: typeof answers; folderState: typeof folders } = {
    calls,
    answers,
    folderState: folders,
    store: createMapEditorStore(),
    undo: createUndoStore(),
    library: createAssetLibrary(),
    loading: { startLoading: vi.fn(), setPhase: vi.fn(), updatePhaseProgress: vi.fn(), updateMessage: vi.fn(), stopLoading: vi.fn() },
    invoke: async <T,>(command: string, args?: Record<string, unknown>) => {
      calls.push({ command, args });
      const answer = answers[command];
      if (!answer) throw new Error(`unexpected ${command}`);
      return answer(args) as T;
    },
    pickSave: async () => "/maps/arena.imap",
    pickOpen: async () => "/maps/arena.imap",
    pickDirectory: async () => "/chosen",
    listDir: async (path) =>
      path === "/assets" || path === "/chosen"
        ? [
            { name: "walls", isDirectory: true, isFile: false },
            { name: "Tree.PNG", isDirectory: false, isFile: true },
            { name: "notes.txt", isDirectory: false, isFile: true },
          ]
        : path.endsWith("walls")
          ? [{ name: "a.png", isDirectory: false, isFile: true }]
          : [],
    fileUrl: (path) => `asset://localhost/${encodeURIComponent(path)}`,
    folders: () => ({ ...folders }),
    setFolder: (which, path) => {
      folders[which] = path;
    },
    decodeImage: async () => ({ pixels: { width: 2, height: 2, data: new Uint8Array(16) }, width: 2, height: 2, thumbnail: "data:thumb", opaqueBounds: { x: 0, y: 0, width: 2, height: 2, centerOffsetX: 0, centerOffsetY: 0 } }),
    textures: {
      size: () => ({ width: 64, height: 64 }),
      fromPixels: vi.fn(),
      loadUrl: async () => ({ width: 32, height: 64 }),
      thumbnail: async () => "data:thumb",
      remove: vi.fn(),
      pixelsOf: () => null,
    },
    forgetThumbnails: vi.fn(),
    setAssetScale: vi.fn(),
    refresh: vi.fn(),
    nextFrame: async () => {},
    yieldTurn: async () => {},
    setTimer: (run, ms) => void setTimeout(run, ms),
    ...overrides,
  };
  return deps;
}

const compiledInput = (deps: ReturnType<typeof makeDeps>) => deps.calls.find((c) => c.command === "compile_map")!.args!.input as CompileMapInput;

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.useRealTimers());

describe("saving", () => {
  it("stores library paths by the ends-with rule and reports a missing texture, still compiling", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const deps = makeDeps();
    const lib = (id: string) => ({ id, name: id, url: "", thumbnail: "", width: 64, height: 64 });
    deps.library.setState({ libraryObjects: [lib("other/a.png"), lib("sub/walls/a.png")] });
    deps.store.getState().setObjects([object("o1", "walls/a.png"), object("o2", "gone.png"), object("o3", "walls/a.png")]);
    await saveCompiledMap(deps);
    const input = compiledInput(deps);
    expect(input.texture_paths).toEqual({ "walls/a.png": "/assets/sub/walls/a.png" });
    expect(input.map_name).toBe("arena");
    expect(input.objects).toHaveLength(3);
    expect(error).toHaveBeenCalledWith("[Compile] MISSING texture: gone.png");
    expect(deps.store.getState()).toMatchObject({ compiledMapPath: "/maps/arena.imap", loadingStatus: "Compiled map with 2 textures" });
  });

  it("a map opened from .imap saves with the extracted files", async () => {
    const deps = makeDeps();
    await openCompiledMap(deps, "/maps/arena.imap");
    await saveCompiledMap(deps);
    expect(compiledInput(deps).texture_paths).toEqual({ "walls/a.png": "/tmp/x/0.png", "stone.png": "/tmp/x/1.png" });
  });

  it("embeds textures that exist only in memory, and reports a refused compile", async () => {
    const deps = makeDeps({ folders: () => ({ objects: "", floors: "" }) });
    deps.answers.compile_map = () => {
      throw "Failed to write map: disk full";
    };
    deps.library.setState({ libraryObjects: [{ id: "mem.png", name: "mem", url: "", thumbnail: "", width: 1, height: 1, imageData: { width: 1, height: 1, data: new Uint8Array([1, 2, 3, 255]) } }] });
    deps.store.getState().setObjects([object("o", "mem.png")]);
    await saveCompiledMap(deps);
    expect(compiledInput(deps).embedded_textures).toEqual({ "mem.png": { width: 1, height: 1, rgba_base64: "AQID/w==" } });
    expect(deps.store.getState().loadingStatus).toBe("Compile failed: Failed to write map: disk full");
    expect(deps.store.getState().compiledMapPath).toBeNull();
  });

  it("a cancelled dialog compiles nothing", async () => {
    const deps = makeDeps({ pickSave: async () => null });
    await saveCompiledMap(deps);
    expect(deps.calls).toEqual([]);
  });
});

describe("opening", () => {
  it("applies the map: model, camera, map-only lists, cleared history, status", async () => {
    const deps = makeDeps();
    deps.undo.getState().pushAction({ type: "ADD_OBJECT", object: object("x", "y") });
    await openCompiledMap(deps, "/maps/arena.imap");
    const s = deps.store.getState();
    expect(s.objects).toEqual([expect.objectContaining({ id: "o1", assetId: "walls/a.png", scaleX: 2, scaleY: 1 })]);
    expect(s).toMatchObject({ cameraX: 1, cameraY: 2, zoom: 0.5, gridSize: 50, compiledMapPath: "/maps/arena.imap" });
    expect(s.loadingStatus).toBe("Loaded compiled map: arena.imap, 2 textures, 1 objects, 1 floor tiles, 2 textures loaded from .imap");
    expect(deps.library.getState().mapObjects.map((a) => a.id)).toEqual(["walls/a.png"]);
    expect(deps.library.getState().mapFloors.map((a) => [a.id, a.tempPath])).toEqual([["stone.png", "/tmp/x/1.png"]]);
    expect(deps.undo.getState().canUndo()).toBe(false);
    expect(deps.setAssetScale).toHaveBeenCalledWith(1);
  });

  it("ends with the back end's error after \"Load failed: \" when no texture could be extracted", async () => {
    const deps = makeDeps();
    deps.answers.extract_imap_textures_to_temp = () => {
      throw "All textures failed to extract: 0.png: bad blob";
    };
    await openCompiledMap(deps, "/maps/arena.imap");
    expect(deps.store.getState().loadingStatus).toBe("Load failed: All textures failed to extract: 0.png: bad blob");
    expect(deps.loading.stopLoading).toHaveBeenCalled();
  });

  it("removes the previous map-only textures first and counts textures that fail to load", async () => {
    const deps = makeDeps({ textures: { ...makeDeps().textures, loadUrl: async (id) => (id === "stone.png" ? null : { width: 64, height: 64 }) } });
    deps.library.setState({ mapObjects: [{ id: "old.png", name: "old", url: "", thumbnail: "", width: 1, height: 1 }] });
    deps.store.getState().setObjects([object("x", "old.png")]);
    await openCompiledMap(deps, "/maps/arena.imap");
    expect(deps.textures.remove).toHaveBeenCalledWith(["old.png"]);
    expect(deps.store.getState().loadingStatus).toContain(", 1 textures failed to load, 1 textures loaded from .imap");
  });
});

describe("asset folders", () => {
  it("a newly chosen objects folder loads 100 ms later", async () => {
    vi.useFakeTimers();
    const deps = makeDeps();
    const listDir = vi.spyOn(deps, "listDir");
    await chooseObjectsFolder(deps);
    expect(deps.folderState.objects).toBe("/chosen");
    await vi.advanceTimersByTimeAsync(99);
    expect(listDir).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(listDir).toHaveBeenCalledWith("/chosen");
  });

  it("loads every PNG below the folder with its relative id", async () => {
    const deps = makeDeps();
    await loadObjectLibrary(deps);
    expect(deps.library.getState().libraryObjects.map((a) => [a.id, a.name])).toEqual([
      ["walls/a.png", "a"],
      ["Tree.PNG", "Tree"],
    ]);
    expect(deps.store.getState().loadingStatus).toBe("Loaded 2 assets");
    expect(deps.textures.fromPixels).toHaveBeenCalledTimes(2);
  });

  it("asks for the folder again after a permission refusal; a cancel says so", async () => {
    const deps = makeDeps({ listDir: async () => Promise.reject(new Error("forbidden path: /assets")), pickDirectory: async () => null });
    await loadObjectLibrary(deps);
    expect(deps.store.getState().loadingStatus).toBe("Directory selection cancelled");
    const none = makeDeps({ folders: () => ({ objects: "", floors: "" }) });
    await loadObjectLibrary(none);
    expect(none.store.getState().loadingStatus).toBe("Please set upscaled assets directory in Settings");
  });

  it("joins paths with the folder's separator and finds the floor folder beside the assets", () => {
    expect(joinPath("C:\\maps\\", "a/b.png")).toBe("C:\\maps\\a\\b.png");
    expect(joinPath("/m", "a/b.png")).toBe("/m/a/b.png");
    expect(floorFolderOf({ objects: "/game/upscaled", floors: "" })).toBe("/game/map textures");
    expect(floorFolderOf({ objects: "/game/upscaled", floors: "/f" })).toBe("/f");
    expect(floorFolderOf({ objects: "", floors: "" })).toBe("");
  });
});
