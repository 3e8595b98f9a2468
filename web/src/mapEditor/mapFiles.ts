// Every way the editor reads or writes files: the object library and floor textures from
// their folders, saving the map as a compiled ".imap", and opening one. The shell, the
// renderer and the clock are reached through MapFileDeps so these flows run in tests.
import type { AssetLibraryApi } from "./assetLibrary";
import { offeredFloors, offeredObjects } from "./assetLibrary";
import { fromCompiledManifest, toCompileMapInput, type TextureSize } from "./compiledMapping";
import type { ImapExtractResult, ImapManifestInfo } from "./compiledRecords";
import { wholeImageBounds } from "./geometry";
import { assetName, floorFailureText, isPermissionRefusal, isPng, libraryFailureText, openedMapStatus } from "./libraryRules";
import type { MapEditorStoreApi } from "./mapEditorStore";
import type { AssetRecord, ImageDataLike, OpaqueBounds } from "./model";
import { findTextureMatch, lastComponent } from "./textureRules";
import type { UndoStoreApi } from "./undoStore";

export interface DirEntryLike {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
}

export interface DecodedImage {
  pixels: ImageDataLike;
  /** Size of the texture handed to the manager (after any reduction). */
  width: number;
  height: number;
  thumbnail: string;
  opaqueBounds: OpaqueBounds;
}

export interface LoadingOverlay {
  startLoading(message: string, phases?: string[]): void;
  setPhase(index: number, label?: string): void;
  updatePhaseProgress(current: number, total: number, label?: string): void;
  updateMessage(text: string): void;
  stopLoading(): void;
}

export interface MapFileDeps {
  store: MapEditorStoreApi;
  undo: UndoStoreApi;
  library: AssetLibraryApi;
  loading: LoadingOverlay;
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  pickSave(options: { title: string; suggestedName: string; filterName: string; extensions: string[] }): Promise<string | null>;
  pickOpen(options: { title: string; filterName: string; extensions: string[] }): Promise<string | null>;
  pickDirectory(title: string, defaultPath?: string): Promise<string | null>;
  listDir(path: string): Promise<DirEntryLike[]>;
  fileUrl(path: string): string;
  folders(): { objects: string; floors: string };
  setFolder(which: "objects" | "floors", path: string): void;
  /** Decodes an image from a data URL; `maxSide` reduces larger images keeping the aspect. */
  decodeImage(dataUrl: string, maxSide: number | null): Promise<DecodedImage>;
  textures: {
    size(id: string): TextureSize | undefined;
    fromPixels(id: string, pixels: ImageDataLike): void;
    loadUrl(id: string, url: string): Promise<TextureSize | null>;
    thumbnail(id: string): Promise<string>;
    remove(ids: string[]): void;
    pixelsOf(id: string): ImageDataLike | null;
  };
  forgetThumbnails(keys: string[]): void;
  setAssetScale(scale: number): void;
  refresh(): void;
  nextFrame(): Promise<void>;
  yieldTurn(): Promise<void>;
  setTimer(run: () => void, ms: number): void;
}

const IMAP_FILTER = { filterName: "Morvask Map", extensions: ["imap"] };
const LIBRARY_BATCH = 20;
const MAP_TEXTURE_BATCH = 30;
const LIBRARY_MAX_SIDE = 1024;

function errorText(err: unknown): string {
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  return String(err);
}

/** A path inside `folder`, joined with the folder's own separator. */
export function joinPath(folder: string, relative: string): string {
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  const trimmed = folder.replace(/[\\/]+$/, "");
  return `${trimmed}${sep}${relative.split("/").join(sep)}`;
}

function parentOf(folder: string): string {
  const trimmed = folder.replace(/[\\/]+$/, "");
  const at = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return at <= 0 ? trimmed.slice(0, at + 1) : trimmed.slice(0, at);
}

/** The floor textures folder, else "map textures" beside the upscaled assets folder, else "". */
export function floorFolderOf(folders: { objects: string; floors: string }): string {
  if (folders.floors) return folders.floors;
  if (folders.objects) return joinPath(parentOf(folders.objects), "map textures");
  return "";
}

export function showStatus(deps: Pick<MapFileDeps, "store" | "setTimer">, text: string, ms?: number): void {
  deps.store.getState().setLoadingStatus(text);
  if (ms === undefined) return;
  deps.setTimer(() => {
    if (deps.store.getState().loadingStatus === text) deps.store.getState().setLoadingStatus("");
  }, ms);
}

async function walkPngs(deps: MapFileDeps, root: string, relative = ""): Promise<{ id: string; path: string }[]> {
  const folder = relative ? joinPath(root, relative) : root;
  let entries: DirEntryLike[];
  try {
    entries = await deps.listDir(folder);
  } catch (err) {
    console.warn(`[MapEditor] cannot list ${folder}:`, err);
    return [];
  }
  const found: { id: string; path: string }[] = [];
  for (const e of entries) {
    const id = relative ? `${relative}/${e.name}` : e.name;
    if (e.isDirectory) found.push(...(await walkPngs(deps, root, id)));
    else if (isPng(e.name)) found.push({ id, path: joinPath(root, id) });
  }
  return found;
}

async function loadImages(deps: MapFileDeps, files: { id: string; path: string }[], reduce: boolean, progress: string): Promise<AssetRecord[]> {
  const records: AssetRecord[] = [];
  for (let i = 0; i < files.length; i += LIBRARY_BATCH) {
    const batch = files.slice(i, i + LIBRARY_BATCH);
    const loaded = await Promise.all(
      batch.map(async ({ id, path }) => {
        try {
          const url = await deps.invoke<string>("read_image_as_data_url", { path });
          const image = await deps.decodeImage(url, reduce ? LIBRARY_MAX_SIDE : null);
          deps.textures.fromPixels(id, image.pixels);
          const record: AssetRecord = { id, name: assetName(id), url, thumbnail: image.thumbnail, width: image.width, height: image.height, opaqueBounds: image.opaqueBounds };
          return record;
        } catch (err) {
          console.error(`[MapEditor] failed to load ${path}:`, err);
          return null;
        }
      }),
    );
    for (const r of loaded) if (r) records.push(r);
    const done = Math.min(files.length, i + LIBRARY_BATCH);
    deps.loading.updatePhaseProgress(done, files.length, `${progress} (${done}/${files.length})...`);
    await deps.yieldTurn();
  }
  return records;
}

/** Lists a folder; on a permission refusal asks for the folder again. Null when cancelled. */
async function listWithPermission(deps: MapFileDeps, folder: string, which: "objects" | "floors"): Promise<{ folder: string; entries: DirEntryLike[] } | null> {
  try {
    return { folder, entries: await deps.listDir(folder) };
  } catch (err) {
    if (!isPermissionRefusal(errorText(err))) throw err;
    showStatus(deps, which === "objects" ? "Permission required. Please select the directory..." : "Permission required. Please select the floor textures directory...");
    const chosen = await deps.pickDirectory(which === "objects" ? "Select Upscaled Assets Directory" : "Select Floor Textures Directory", folder);
    if (!chosen) return null;
    deps.setFolder(which, chosen);
    return { folder: chosen, entries: await deps.listDir(chosen) };
  }
}

export async function loadObjectLibrary(deps: MapFileDeps): Promise<void> {
  const folder = deps.folders().objects;
  if (!folder) return showStatus(deps, "Please set upscaled assets directory in Settings");
  showStatus(deps, "Loading assets...");
  deps.library.setState({ loadingObjects: true });
  try {
    const listed = await listWithPermission(deps, folder, "objects");
    if (!listed) return showStatus(deps, "Directory selection cancelled");
    if (listed.entries.length === 0) {
      deps.library.setState({ libraryObjects: [] });
      return showStatus(deps, "Directory is empty - no BLO folders found");
    }
    deps.loading.startLoading("Loading Map Assets");
    deps.loading.updateMessage("Scanning directories...");
    const files = await walkPngs(deps, listed.folder);
    const records = await loadImages(deps, files, true, "Loading textures");
    const old = deps.library.getState().libraryObjects;
    deps.library.setState({ libraryObjects: records });
    deps.forgetThumbnails([...old, ...records].map((r) => r.id));
    showStatus(deps, records.length > 0 ? `Loaded ${records.length} assets` : "No PNG assets found in BLO folders");
  } catch (err) {
    showStatus(deps, libraryFailureText(errorText(err)));
  } finally {
    deps.loading.stopLoading();
    deps.library.setState({ loadingObjects: false });
  }
}

export async function loadFloorTextures(deps: MapFileDeps): Promise<void> {
  const folder = floorFolderOf(deps.folders());
  if (!folder) return showStatus(deps, "Please set floor textures directory in Settings");
  showStatus(deps, "Loading floor textures...");
  deps.library.setState({ loadingFloors: true });
  try {
    const listed = await listWithPermission(deps, folder, "floors");
    if (!listed) return showStatus(deps, "Directory selection cancelled");
    deps.loading.startLoading("Loading Floor Textures");
    const files = await walkPngs(deps, listed.folder);
    const records = (await loadImages(deps, files, false, "Loading floor textures")).map((r) => ({ ...r, opaqueBounds: wholeImageBounds(r.width, r.height) }));
    deps.library.setState({ libraryFloors: records });
    showStatus(deps, `Loaded ${records.length} floor textures`);
  } catch (err) {
    showStatus(deps, floorFailureText(errorText(err), folder));
  } finally {
    deps.loading.stopLoading();
    deps.library.setState({ loadingFloors: false });
  }
}

/** "Select Objects...": the chosen folder becomes the objects folder and loads 100 ms later. */
export async function chooseObjectsFolder(deps: MapFileDeps): Promise<void> {
  const chosen = await deps.pickDirectory("Select Map Objects Directory");
  if (!chosen) return;
  deps.setFolder("objects", chosen);
  deps.setTimer(() => void loadObjectLibrary(deps), 100);
}

/** "Select Textures...": starts at the floor folder, else the objects folder. */
export async function chooseFloorFolder(deps: MapFileDeps): Promise<void> {
  const { objects, floors } = deps.folders();
  const chosen = await deps.pickDirectory("Select Floor Textures Directory", floors || objects || undefined);
  if (!chosen) return;
  deps.setFolder("floors", chosen);
  deps.setTimer(() => void loadFloorTextures(deps), 100);
}

function rgbaBase64(pixels: ImageDataLike): string {
  let binary = "";
  const bytes = pixels.data;
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  return btoa(binary);
}

/** "Save": compiles the map into a chosen ".imap" file. */
export async function saveCompiledMap(deps: MapFileDeps): Promise<void> {
  const outputPath = await deps.pickSave({ title: "Save Compiled Map As", suggestedName: "map.imap", ...IMAP_FILTER });
  if (!outputPath) return;
  showStatus(deps, "Compiling map...");
  deps.library.setState({ compiling: true });
  try {
    const state = deps.store.getState();
    const lib = deps.library.getState();
    const objects = offeredObjects(lib);
    const floors = offeredFloors(lib);
    const folders = deps.folders();
    const floorFolder = floorFolderOf(folders);
    const used = [...new Set([...state.objects.map((o) => o.assetId), ...state.floorTextureTiles.map((t) => t.textureId)])];
    const texturePaths: Record<string, string> = {};
    const embedded: Record<string, { width: number; height: number; rgba_base64: string }> = {};
    for (let k = 0; k < used.length; k++) {
      const id = used[k]!;
      if (k % 5 === 0) {
        showStatus(deps, `Processing texture ${k + 1}/${used.length}...`);
        await deps.yieldTurn();
      }
      const object = objects.find((a) => a.id === findTextureMatch(id, objects.map((o) => o.id)));
      if (object && (object.tempPath || folders.objects)) {
        texturePaths[id] = object.tempPath ?? joinPath(folders.objects, object.id);
        continue;
      }
      const floor = floors.find((a) => a.id === findTextureMatch(id, floors.map((f) => f.id)));
      if (floor) {
        if (floor.tempPath || floorFolder) texturePaths[id] = floor.tempPath ?? joinPath(floorFolder, floor.id);
        else console.warn(`[Compile] No folder for floor texture: ${id}`);
        continue;
      }
      const inMemory = [...objects, ...floors].find((a) => a.id === id && a.imageData);
      if (inMemory?.imageData) {
        showStatus(deps, `Encoding texture ${k + 1}/${used.length}: ${lastComponent(id)}...`);
        try {
          embedded[id] = { width: inMemory.imageData.width, height: inMemory.imageData.height, rgba_base64: rgbaBase64(inMemory.imageData) };
        } catch {
          throw new Error("Failed to encode texture");
        }
        continue;
      }
      console.error(`[Compile] MISSING texture: ${id}`);
    }
    const input = toCompileMapInput(state, outputPath, (id) => deps.textures.size(id));
    input.texture_paths = texturePaths;
    input.embedded_textures = embedded;
    const result = await deps.invoke<string>("compile_map", { input });
    deps.store.getState().setCompiledMapPath(outputPath);
    showStatus(deps, result, 3000);
  } catch (err) {
    showStatus(deps, `Compile failed: ${errorText(err)}`);
  } finally {
    deps.library.setState({ compiling: false });
  }
}

const OPEN_PHASES = ["Cleanup", "Load Manifest", "Extract Textures", "Load Textures", "Apply Map Data"];

/** "Open" (or a given path): replaces the map with a compiled map and its textures. */
export async function openCompiledMap(deps: MapFileDeps, givenPath?: string): Promise<void> {
  const path = givenPath ?? (await deps.pickOpen({ title: "Load Compiled Map", ...IMAP_FILTER }));
  if (!path) return;
  showStatus(deps, "Loading compiled map...");
  deps.loading.startLoading("Loading Compiled Map", OPEN_PHASES);
  deps.library.setState({ loadingMap: true });
  try {
    deps.loading.setPhase(0);
    showStatus(deps, "Cleaning up previous textures...");
    const lib = deps.library.getState();
    const mapOnly = [...lib.mapObjects, ...lib.mapFloors].map((a) => a.id);
    if (mapOnly.length > 0) {
      deps.store.getState().clearObjects();
      deps.store.getState().clearFloorTextureTiles();
      await deps.nextFrame();
      await deps.nextFrame();
      deps.textures.remove([...new Set(mapOnly)]);
      deps.library.setState({ mapObjects: [], mapFloors: [] });
    }
    await deps.invoke("cleanup_temp_textures").catch((err: unknown) => console.warn("[MapEditor] cleanup_temp_textures failed:", err));

    deps.loading.setPhase(1);
    showStatus(deps, "Loading map manifest...");
    const info = await deps.invoke<ImapManifestInfo>("load_imap_manifest", { path });
    const objectIds = new Set((info.manifest.objects ?? []).map((o) => o.asset_id));
    const tileIds = new Set((info.manifest.floor_tiles ?? []).map((t) => t.texture_id));
    const objectNames = new Set([...objectIds].map(lastComponent));
    const tileNames = new Set([...tileIds].map(lastComponent));

    deps.loading.setPhase(2);
    showStatus(deps, `Extracting ${info.texture_count} textures from .imap...`);
    const extracted = await deps.invoke<ImapExtractResult>("extract_imap_textures_to_temp", { path });

    deps.loading.setPhase(3);
    const entries = Object.entries(extracted.texture_paths);
    showStatus(deps, `Loading ${entries.length} textures...`);
    const sizes = new Map<string, TextureSize>();
    const mapObjects: AssetRecord[] = [];
    const mapFloors: AssetRecord[] = [];
    let failures = 0;
    for (let i = 0; i < entries.length; i += MAP_TEXTURE_BATCH) {
      const group = entries.slice(i, i + MAP_TEXTURE_BATCH);
      await Promise.all(
        group.map(async ([id, file]) => {
          const url = deps.fileUrl(file);
          const size = await deps.textures.loadUrl(id, url);
          if (!size) {
            failures++;
            return;
          }
          sizes.set(id, size);
          const thumbnail = await deps.textures.thumbnail(id).catch(() => "");
          const record: AssetRecord = { id, name: lastComponent(id), url, thumbnail, width: size.width, height: size.height, opaqueBounds: wholeImageBounds(size.width, size.height), tempPath: file };
          const name = lastComponent(id);
          if (objectIds.has(id) || objectNames.has(name)) mapObjects.push(record);
          if (tileIds.has(id) || tileNames.has(name)) mapFloors.push(record);
        }),
      );
      const done = Math.min(entries.length, i + MAP_TEXTURE_BATCH);
      deps.loading.updatePhaseProgress(done, entries.length, `Loading textures (${done}/${entries.length})...`);
      await deps.yieldTurn();
    }

    deps.loading.setPhase(4);
    showStatus(deps, "Applying map data...");
    const loaded = fromCompiledManifest(extracted.manifest, sizes);
    deps.setAssetScale(loaded.assetScale);
    const s = deps.store.getState();
    s.setAssetScale(loaded.assetScale);
    s.setGridSize(loaded.gridSize);
    s.setCamera(loaded.cameraX, loaded.cameraY, loaded.zoom);
    deps.library.setState({ mapObjects, mapFloors });
    s.setObjects(loaded.objects);
    s.setFloorTextureTiles(loaded.floorTextureTiles);
    s.setTurrets(loaded.turrets);
    deps.undo.getState().clear();
    s.setCompiledMapPath(path);
    deps.loading.stopLoading();
    void deps.nextFrame().then(() => {
      deps.refresh();
      return deps.nextFrame().then(() => deps.refresh());
    });

    const name = path.split(/[\\/]/).pop() ?? path;
    showStatus(deps, openedMapStatus(name, info.texture_count, loaded.objects.length, loaded.floorTextureTiles.length, failures, sizes.size), 3000);

    const needObjects = loaded.objects.length > 0 && mapObjects.length === 0;
    const needFloors = loaded.floorTextureTiles.length > 0 && mapFloors.length === 0;
    if (needObjects || needFloors) {
      deps.setTimer(() => {
        const folders = deps.folders();
        const loads: Promise<void>[] = [];
        if (needObjects && folders.objects) loads.push(loadObjectLibrary(deps));
        if (needFloors && floorFolderOf(folders)) loads.push(loadFloorTextures(deps));
        void Promise.all(loads).then(() => deps.setTimer(() => deps.refresh(), 200));
      }, 500);
    }
  } catch (err) {
    deps.loading.stopLoading();
    showStatus(deps, `Load failed: ${errorText(err)}`);
  } finally {
    deps.library.setState({ loadingMap: false });
  }
}

/** Leaving the editor: the extracted textures' folder is removed (a failure is only logged). */
export async function cleanupOnClose(deps: Pick<MapFileDeps, "invoke">): Promise<void> {
  await deps.invoke("cleanup_temp_textures").catch((err: unknown) => console.warn("[MapEditor] cleanup_temp_textures failed:", err));
}
