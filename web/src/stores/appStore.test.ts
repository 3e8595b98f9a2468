import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createAppStore, DEFAULT_OPTIONS } from "./appStore";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("reading settings at start", () => {
  it("gives defaults for missing, empty and unreadable values", () => {
    localStorage.setItem("active_view", "");
    localStorage.setItem("copy_to_dev", "yes");
    localStorage.setItem("upscaled_asset_categories", '{"not":"a list"}');
    const s = createAppStore().getState();
    expect(s.activeView).toBe("home");
    expect(s.copyToDev).toBe(true);
    expect(s.upscaledAssetCategories).toEqual(["map objects"]);
    expect(s.defaultUpscaledAssetCategory).toBe("map objects");
    expect(s.advancedMode).toBe(false);
    expect(s.options).toEqual(DEFAULT_OPTIONS);
  });

  it("restores stored values, keeping an unknown view id", () => {
    localStorage.setItem("active_view", "no-such-view");
    localStorage.setItem("advanced_mode", "true");
    localStorage.setItem("copy_to_install", "false");
    localStorage.setItem("map_folder_path", "/home/pilot/morvask/maps");
    localStorage.setItem("zpk_category", "weapons");
    localStorage.setItem("upscaled_asset_categories", '["props","walls"]');
    const s = createAppStore().getState();
    expect(s.activeView).toBe("no-such-view");
    expect(s.advancedMode).toBe(true);
    expect(s.copyToInstall).toBe(false);
    expect(s.mapFolderPath).toBe("/home/pilot/morvask/maps");
    expect(s.options.category).toBe("weapons");
    expect(s.upscaledAssetCategories).toEqual(["props", "walls"]);
  });

  it("falls back to defaults when storage cannot be read at all", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    const s = createAppStore().getState();
    expect(s.activeView).toBe("home");
    expect(s.copyToMapFolder).toBe(true);
  });
});

describe("persisting settings", () => {
  it("stores each setting under its own key as text", () => {
    const store = createAppStore();
    const s = store.getState();
    s.setActiveView("library");
    s.setSetting("advancedMode", true);
    s.setSetting("morvaskDevPath", "/srv/morvask-dev");
    s.setOptions({ category: "vehicles", rows: 4 });
    expect(localStorage.getItem("active_view")).toBe("library");
    expect(localStorage.getItem("advanced_mode")).toBe("true");
    expect(localStorage.getItem("morvask_dev_path")).toBe("/srv/morvask-dev");
    expect(localStorage.getItem("zpk_category")).toBe("vehicles");
    expect(store.getState().options.rows).toBe(4);
  });

  it("does not store the view when asked not to", () => {
    const store = createAppStore();
    store.getState().setActiveView("settings", { persist: false });
    expect(store.getState().activeView).toBe("settings");
    expect(localStorage.getItem("active_view")).toBeNull();
  });

  it("keeps the new value and reports a refused write", () => {
    const store = createAppStore();
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    store.getState().setSetting("mapFolderPath", "/maps");
    const s = store.getState();
    expect(s.mapFolderPath).toBe("/maps");
    expect(s.errors).toEqual(["Failed to cache map folder path: The quota has been exceeded."]);
    expect(logged).toHaveBeenCalledWith("Failed to cache map folder path:", expect.any(DOMException));
  });

  it("adds a category once and removes it by name", () => {
    const store = createAppStore();
    const s = store.getState();
    s.addUpscaledAssetCategory("walls");
    s.addUpscaledAssetCategory("walls");
    expect(store.getState().upscaledAssetCategories).toEqual(["map objects", "walls"]);
    s.removeUpscaledAssetCategory("map objects");
    expect(store.getState().upscaledAssetCategories).toEqual(["walls"]);
    expect(localStorage.getItem("upscaled_asset_categories")).toBe('["walls"]');
  });
});

describe("image and scale", () => {
  it("takes per-image metadata when a file becomes current, with fallbacks", () => {
    localStorage.setItem(
      "zpk_metadata_tank.png",
      JSON.stringify({ description: "Tank", frameWidth: 64, bloFilename: "veh.blo" }),
    );
    const store = createAppStore();
    store.getState().setOptions({ category: "props", frameHeight: 48 });
    store.getState().setConvertedBmpPath("/tmp/x.bmp");
    store.getState().setCurrentFile("C:\\art\\tank.png");
    let s = store.getState();
    expect(s.currentFile).toBe("C:\\art\\tank.png");
    expect(s.convertedBmpPath).toBeNull();
    expect(s.bloFilename).toBe("veh.blo");
    expect(s.options).toMatchObject({ description: "Tank", category: "props", frameWidth: 64, frameHeight: 48 });

    store.getState().setCurrentFile("/art/crate.v2.png");
    s = store.getState();
    expect(s.options.description).toBe("crate.v2");
    expect(s.bloFilename).toBe("");

    store.getState().setCurrentFile(null);
    expect(store.getState().currentFile).toBeNull();
  });

  it.each([
    { scale: "1." as number | string, frame: [256, 256], kept: "1." },
    { scale: 0.5, frame: [150, 100], kept: 0.5 },
    { scale: 0.333, frame: [99, 66], kept: 0.33 },
    { scale: 0, frame: [256, 256], kept: 0 },
  ])("setScaleFactor($scale) on a 300 x 200 image", ({ scale, frame, kept }) => {
    const store = createAppStore();
    const s = store.getState();
    s.setOriginalDimensions(300, 200);
    s.setOptions({ frameWidth: 256, frameHeight: 256 });
    s.setScaleFactor(scale);
    const after = store.getState();
    expect(after.scaleFactor).toBe(kept);
    expect([after.options.frameWidth, after.options.frameHeight]).toEqual(frame);
  });

  it("recomputes the frame from a text scale when the image size changes", () => {
    const store = createAppStore();
    store.getState().setScaleFactor("0.25");
    store.getState().setOriginalDimensions(400, 100);
    expect(store.getState().options).toMatchObject({ frameWidth: 100, frameHeight: 25 });
    store.getState().setScaleFactor("abc");
    store.getState().setOriginalDimensions(40, 10);
    expect(store.getState().options).toMatchObject({ frameWidth: 40, frameHeight: 10 });
  });
});

describe("message lists", () => {
  it("removes entries by index and keeps the last remaining one current", () => {
    const s = createAppStore();
    s.getState().addError("one");
    expect(s.getState().error).toBe("one");
    s.getState().removeError(0);
    expect(s.getState()).toMatchObject({ errors: [], error: null });

    ["a", "b", "c"].forEach((t) => s.getState().addError(t));
    s.getState().removeError(0);
    expect(s.getState()).toMatchObject({ errors: ["b", "c"], error: "c" });
    s.getState().removeError(1);
    expect(s.getState()).toMatchObject({ errors: ["b"], error: "b" });

    s.getState().setError("only");
    expect(s.getState()).toMatchObject({ errors: ["only"], error: "only" });
    s.getState().setError(null);
    expect(s.getState()).toMatchObject({ errors: [], error: null });
  });

  it("treats the success list the same way", () => {
    const s = createAppStore();
    ["saved", "copied", "done"].forEach((t) => s.getState().addSuccessMessage(t));
    s.getState().removeSuccessMessage(2);
    expect(s.getState()).toMatchObject({ successMessages: ["saved", "copied"], successMessage: "copied" });
    s.getState().clearSuccessMessages();
    expect(s.getState()).toMatchObject({ successMessages: [], successMessage: null });
  });
});
