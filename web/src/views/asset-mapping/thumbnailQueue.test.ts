import { describe, expect, it, vi } from "vitest";
import { createThumbnailQueue, MAX_RUNNING, MEMORY_LIMIT } from "./thumbnailQueue";

describe("thumbnail queue", () => {
  it("runs at most 16 requests at a time, asks each key once and remembers the 500 newest", async () => {
    const gates: (() => void)[] = [];
    const fetch = vi.fn((key: string) => new Promise<string>((resolve) => gates.push(() => resolve(`url:${key}`))));
    const cachePut = vi.fn(async () => {});
    const queue = createThumbnailQueue({ fetch, cacheGet: async () => null, cachePut });
    const first = Array.from({ length: 20 }, (_, i) => queue.get(`k${i}`));
    queue.get("k0");
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(MAX_RUNNING));
    expect(queue.running()).toBe(MAX_RUNNING);
    while (gates.length > 0) {
      gates.shift()!();
      await new Promise((r) => setTimeout(r, 0));
    }
    expect(await Promise.all(first)).toEqual(Array.from({ length: 20 }, (_, i) => `url:k${i}`));
    expect(fetch).toHaveBeenCalledTimes(20);
    expect(cachePut).toHaveBeenCalledWith("k3", "url:k3");

    const instant = createThumbnailQueue({ fetch: async (k) => `u${k}`, cacheGet: async () => null, cachePut: async () => {} });
    for (let i = 0; i <= MEMORY_LIMIT; i++) await instant.get(String(i));
    expect(instant.peek("0")).toBeUndefined();
    expect(instant.peek("1")).toBe("u1");
  });

  it("takes a cached thumbnail without fetching and lets a failed key be asked again", async () => {
    const fetch = vi.fn().mockRejectedValueOnce(new Error("gone")).mockResolvedValue("fresh");
    const queue = createThumbnailQueue({ fetch, cacheGet: async (k) => (k === "cached" ? "old" : null), cachePut: async () => {} });
    expect(await queue.get("cached")).toBe("old");
    await expect(queue.get("x")).rejects.toThrow("gone");
    expect(await queue.get("x")).toBe("fresh");
    expect(fetch).toHaveBeenCalledTimes(2);
  });
});
