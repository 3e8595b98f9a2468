import { beforeEach, describe, expect, it, vi } from "vitest";
import { BANNER_STORAGE_KEY, createBannerStore } from "./bannerStore";

beforeEach(() => localStorage.clear());

const pic = [["#FFFFFF", null]];

describe("banner library", () => {
  it("saves, activates and forgets the active banner when it is deleted", () => {
    let t = 1000;
    const s = createBannerStore(() => t++).getState;
    const id = s().saveBanner("Wolf", pic);
    expect(id).toMatch(/^banner_1000_[0-9a-z]{9}$/);
    s().setActiveBanner(id);
    expect(s().getActiveBanner()?.name).toBe("Wolf");
    expect(createBannerStore().getState().activeBannerId).toBe(id);
    s().deleteBanner(id);
    expect([s().activeBannerId, s().getActiveBanner()]).toEqual([null, null]);
  });

  it("reads version 1 entries with their scaled size and starts empty on unreadable storage", () => {
    localStorage.setItem(BANNER_STORAGE_KEY, JSON.stringify({ version: 1, state: { savedBanners: [{ id: "b", name: "old", pixels: [], scale: 2 }], activeBannerId: "b" } }));
    expect(createBannerStore().getState().savedBanners[0]).toMatchObject({ width: 36, height: 24, scale: 2 });
    vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(BANNER_STORAGE_KEY, "{broken");
    expect(createBannerStore().getState().savedBanners).toEqual([]);
  });

  it("evicts the oldest banners until a new one fits, and names them", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    let room = 10;
    let t = 0;
    const write = (_k: string, v: unknown) => (v as { state: { savedBanners: unknown[] } }).state.savedBanners.length <= room;
    const s = createBannerStore(() => t++, write).getState;
    const first = s().saveBanner("first", pic);
    s().saveBanner("second", pic);
    s().saveBanner("third", pic);
    s().updateBanner(first, { name: "first again" });
    s().setActiveBanner(s().savedBanners[1].id);
    room = 2;
    const newest = s().saveBanner("fourth", pic);
    expect(s().savedBanners.map((b) => b.name)).toEqual(["first again", "fourth"]);
    expect(s().lastEvicted).toEqual(["second", "third"]);
    expect(s().activeBannerId).toBeNull();
    expect(s().getBanner(newest)).not.toBeNull();
    expect(console.warn).toHaveBeenCalledWith("[BannerStore] Evicted 2 oldest banner(s) to free localStorage quota");
  });
});
