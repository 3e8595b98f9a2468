import { describe, expect, it, vi } from "vitest";
import type { ZpkSprite } from "../../formats/zpk";
import { createIconCache } from "./itemIcons";

describe("item icons", () => {
  it("resolves the archive by file name, reads each entry once and keeps a failure as none", async () => {
    const sprite = { frames: [] } as unknown as ZpkSprite;
    const load = vi.fn(async (bloPath: string, entry: string) => {
      if (entry === "bad") throw new Error("no entry");
      return bloPath === "/game/Weapons.blo" ? sprite : null;
    });
    const iconOf = createIconCache({
      index: () => new Map([["weapons::gun.zpk", { bloPath: "/game/Weapons.blo", entryName: "gun.zpk" }]]),
      folder: () => "/zone",
      load,
    });
    const first = iconOf("weapons", "Gun");
    const again = iconOf("WEAPONS", "gun");
    expect(first).toBe(again);
    expect(await first).toBe(sprite);
    expect(iconOf("weapons", "gun")).toBe(sprite);
    expect(await iconOf("other", "bad")).toBeNull();
    expect(iconOf("other", "bad")).toBeNull();
    expect(iconOf("none", "x")).toBeNull();
    expect(load.mock.calls).toEqual([["/game/Weapons.blo", "Gun"], ["/zone/other.blo", "bad"]]);
  });
});
