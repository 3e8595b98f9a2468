import { describe, expect, it } from "vitest";
import { canvasNetLink } from "./canvasNetLink";

describe("the canvas's reports to the zone", () => {
  it("keeps the last shot for the sender, sends item uses (no target as 0) and own explosions, and logs a failed send", async () => {
    const sent: unknown[][] = [];
    const logs: string[] = [];
    let shotsSeen = 0;
    const link = canvasNetLink(
      {
        sendPlayerUseItem: async (...a: unknown[]) => void sent.push(["use", ...a]),
        sendExplosion: async (...a: unknown[]) => {
          sent.push(["explosion", ...a]);
          throw new Error("not in zone");
        },
      } as never,
      () => shotsSeen++,
      (t) => logs.push(t),
    );
    expect(link.lastShot()).toBeUndefined();
    link.onShotFired(10.4, 20.6, 12, 1000);
    link.onShotFired(11, 21, 12, 1500);
    expect(link.lastShot()).toEqual({ itemId: 12, lastShotAt: 1500, shotX: 11, shotY: 21 });
    expect([link.shots(), shotsSeen]).toEqual([2, 2]);
    link.onNetUseItem(40, 100.6, 200.2, 300, -1);
    link.onNetUseItem(40, 100, 200, 60, 7);
    link.onNetExplosion(5.5, 6, 0, 12);
    await new Promise((r) => setTimeout(r, 0));
    expect(sent).toEqual([["use", 40, 101, 200, 44, 0], ["use", 40, 100, 200, 60, 7], ["explosion", 6, 6, 0, 12]]);
    expect(logs).toEqual(["[Net] sendExplosion failed: Error: not in zone"]);
  });
});
