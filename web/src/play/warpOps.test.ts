import { describe, expect, it } from "vitest";
import { LioType, type LioEntry } from "../formats/lio";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { createDummy } from "./dummies";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel } from "./gameWorld";
import { installMapObjects } from "./mapObjectOps";
import { crownedPlayersOf, portalMarkerOf } from "./warpOps";

const field = (id: number, group: number, x: number): LioEntry => ({
  general: { type: LioType.WarpField, version: "", id, name: "", offsetX: x, offsetY: 300, width: 10, height: 10, relativeId: 0, huntFrequency: 0 },
  typeData: { warpGroup: group, warpMode: 0 }, rawLine: "",
});

function setup() {
  const w = createGameWorld(() => 0, mulberry32(3));
  setLevel(w, emptyLevel(100, 100), null);
  const log: string[] = [];
  installMapObjects(w, [field(1, 4, 900)], {
    log: (m) => log.push(m), playUiSound: (s) => log.push(`sound ${s}`), settings: { crownGraphic: "ui/crown" },
    loadCrown: (g) => { log.push(`crown ${g}`); return Promise.reject(new Error("missing")); },
    items: [{ id: 50, warpMode: 6, warpGroup: 4 }, { id: 51, warpMode: 3 }],
  });
  w.player.body.x = w.player.body.y = 100;
  return { w, h: createGameHandle(w), log };
}

describe("warps of the handle", () => {
  it("an enemy's anti-warp blocks every warp with a logged reason; out of its reach warps go through", async () => {
    const { w, h, log } = setup();
    const foe = createDummy("Vex", 300, 100, "enemy");
    foe.utilities = [{ antiWarpDistance: 250 }];
    w.dummies.list.push(foe);
    expect(h.isWarpDisruptedNow()).toBe("Vex");
    expect(h.warpToPosition(500, 500)).toBe(false);
    expect(h.randomWarp()).toBe(false);
    expect(h.useWarpItem(50)).toBe("refused: disrupted by Vex");
    expect(log).toContain("[Portal] warpToPosition blocked: disrupted by Vex");
    foe.body.x = 400;
    expect(h.isWarpDisruptedNow()).toBeNull();
    expect(h.useWarpItem(50)).toBe("warped");
    expect(Math.abs(w.player.body.x - 900)).toBeLessThanOrEqual(4);
    expect(log).toContain("sound warpIn");
  });

  it("a summon brings a team mate to the player; the marker and crowns are kept for drawing", async () => {
    const { w, h, log } = setup();
    const mate = createDummy("Pal", 700, 700, "player");
    w.dummies.list.push(mate);
    expect(h.useWarpItem(51, 0)).toBe("summoned");
    expect([mate.body.x, mate.body.y]).toEqual([100, 100]);
    h.setPortalMarker(40, 50);
    expect(portalMarkerOf(w)).toMatchObject({ x: 40, y: 50, blobName: "uiart", blobId: "portal", alpha: 0.85 });
    h.clearPortalMarker();
    expect(portalMarkerOf(w)).toBeNull();
    h.setCrownedPlayers([3, 9], false);
    h.setCrownedPlayers([3], true);
    h.setCrownedPlayers([3], true);
    await Promise.resolve();
    expect([...crownedPlayersOf(w)]).toEqual([3]);
    expect(log.filter((m) => m.startsWith("crown") || m.startsWith("[Crown]"))).toEqual(["crown ui/crown", "[Crown] graphic failed to load: missing"]);
  });
});
