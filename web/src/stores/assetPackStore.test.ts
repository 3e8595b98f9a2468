import { describe, expect, it, vi } from "vitest";
import {
  chooseDownloadUrl,
  createAssetPackStore,
  defaultAssetPackUrl,
  formatByteSize,
  packFolders,
  viewNeedsAssetPack,
  type AssetDownloadProgress,
  type Invoke,
  type Listen,
} from "./assetPackStore";

function backend(answers: Record<string, (args?: Record<string, unknown>) => unknown>) {
  let handler: ((e: { payload: AssetDownloadProgress }) => void) | null = null;
  const unlisten = vi.fn(() => (handler = null));
  const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    const answer = answers[cmd];
    if (!answer) throw new Error(`unexpected ${cmd}`);
    return answer(args);
  }) as unknown as Invoke;
  const listen = (async (_event: string, h: typeof handler) => {
    handler = h;
    return unlisten;
  }) as unknown as Listen;
  return { invoke, listen, unlisten, push: (p: AssetDownloadProgress) => handler?.({ payload: p }) };
}

describe("asset pack store", () => {
  it("downloads with progress, re-checks, and clears the progress and listener", async () => {
    const seen: (AssetDownloadProgress | null)[] = [];
    const b = backend({
      download_assets: (args) => {
        expect(args).toEqual({ downloadUrl: "https://x/pack.zip" });
        b.push({ phase: "Downloading assets...", current: 5, total: 10, percentage: 50 });
        seen.push(store.getState().downloadProgress);
        return "/data/assets";
      },
      check_assets_installed: () => ({ installed: true, path: "/data/assets", version: "1" }),
    });
    const store = createAssetPackStore(b);
    await expect(store.getState().downloadAssets("https://x/pack.zip")).resolves.toBe("/data/assets");
    expect(seen[0]?.percentage).toBe(50);
    expect(store.getState()).toMatchObject({ isDownloading: false, downloadProgress: null, status: { installed: true } });
    expect(b.unlisten).toHaveBeenCalledOnce();
  });

  it("keeps a failure's text, clears the download state and passes the failure on", async () => {
    const b = backend({ download_assets: () => Promise.reject(new Error("Download failed: 404 Not Found")) });
    const store = createAssetPackStore(b);
    await expect(store.getState().downloadAssets("https://x")).rejects.toThrow("404");
    expect(store.getState()).toMatchObject({ isDownloading: false, downloadProgress: null, error: "Download failed: 404 Not Found" });
    expect(b.unlisten).toHaveBeenCalledOnce();

    const checking = createAssetPackStore(backend({ check_assets_installed: () => Promise.reject(new Error("denied")) }));
    checking.setState({ status: { installed: true, path: "/p", version: null } });
    await expect(checking.getState().checkAssetsInstalled()).rejects.toThrow("denied");
    expect(checking.getState()).toMatchObject({ isChecking: false, error: "denied", status: { installed: true } });
    checking.getState().reset();
    expect(checking.getState()).toMatchObject({ status: null, error: null });
  });
});

describe("asset pack rules", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1536, "1.5 KB"],
    [1024 * 1024, "1 MB"],
    [376 * 1024 * 1024, "376 MB"],
  ])("%d bytes read %s", (bytes, text) => expect(formatByteSize(bytes)).toBe(text));

  it("downloads from the default URL unless a custom one is asked for and given", () => {
    const fallback = defaultAssetPackUrl("https://code.example/");
    expect(fallback).toBe("https://code.example/delvikrun0/morvask-zpk-studio-assets/releases/download/assets-v1/morvask-assets.zip");
    expect(chooseDownloadUrl(true, "   ", fallback)).toBe(fallback);
    expect(chooseDownloadUrl(false, "https://mine/p.zip", fallback)).toBe(fallback);
    expect(chooseDownloadUrl(true, " https://mine/p.zip ", fallback)).toBe("https://mine/p.zip");
  });

  it("points the folders into the pack with the floor folder's spelling the pack holds", () => {
    expect(packFolders("/data/assets/", () => false)).toEqual({
      upscaledAssetsPath: "/data/assets",
      floorTexturesPath: "/data/assets/map textures",
      bundledManBloPath: "/data/assets/legacyblo/man.blo",
      bundledWeaponsBloPath: "/data/assets/legacyblo/weapons.blo",
      defaultMapPath: "/data/assets/imap/map.imap",
    });
    expect(packFolders("/a", (p) => p === "/a/map_textures").floorTexturesPath).toBe("/a/map_textures");
  });

  it("gates the play and map-editor views until the pack is installed", () => {
    expect(viewNeedsAssetPack("map-editor", null)).toBe(true);
    expect(viewNeedsAssetPack("play-morvask", { installed: false, path: null, version: null })).toBe(true);
    expect(viewNeedsAssetPack("map-editor", { installed: true, path: "/a", version: null })).toBe(false);
    expect(viewNeedsAssetPack("settings", null)).toBe(false);
  });
});
