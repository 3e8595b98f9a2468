import { beforeEach, describe, expect, it } from "vitest";
import { createBannerStore } from "../../stores/bannerStore";
import { broadcastActiveBanner, receivedBanner } from "./bannerBroadcast";

beforeEach(() => localStorage.clear());

describe("active banner broadcast", () => {
  it("sends the active banner when it changes, only while in an arena", async () => {
    const store = createBannerStore();
    const sent: number[][] = [];
    let inArena = false;
    const stop = broadcastActiveBanner(store, { inArena: () => inArena, sendSetBanner: async (b) => void sent.push([...b.subarray(0, 2)]), warn: () => {} });
    const red = store.getState().saveBanner("red", [["#FF0000"]]);
    store.getState().setActiveBanner(red);
    expect(sent).toEqual([]);
    inArena = true;
    store.getState().updateBanner(red, { pixels: [["#0000FF"]] });
    store.getState().renameBanner("nothing", "x");
    expect(sent).toEqual([[0x1f, 0x00]]);
    stop();
    store.getState().setActiveBanner(null);
    expect(sent.length).toBe(1);
  });

  it("reports a failed send", async () => {
    const store = createBannerStore();
    store.getState().setActiveBanner(store.getState().saveBanner("a", [["#FFFFFF"]]));
    const warned: string[] = [];
    broadcastActiveBanner(store, { inArena: () => true, sendSetBanner: () => Promise.reject(new Error("not connected")), warn: (t) => void warned.push(t) });
    await Promise.resolve();
    await Promise.resolve();
    expect(warned).toEqual(["[Net] sendSetBanner failed: not connected"]);
  });

  it("turns received bytes into an 18 × 12 pending banner", () => {
    const bytes = new Array(432).fill(0);
    bytes[0] = 0xff;
    bytes[1] = 0xff;
    const banner = receivedBanner("From Zed", bytes, 5);
    expect(banner).toMatchObject({ name: "From Zed", width: 18, height: 12 });
    expect(banner.pixels[0][0]).toBe("#F8FCF8");
  });
});
