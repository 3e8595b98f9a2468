import { describe, expect, it } from "vitest";
import { LioType, type LioEntry } from "../formats/lio";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { cameraState } from "./cameraControl";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel } from "./gameWorld";
import { installMapObjects, mapObjectsOf } from "./mapObjectOps";

const field = (id: number, x: number, y: number, data: Record<string, unknown>): LioEntry => ({
  general: { type: LioType.WarpField, version: "", id, name: "", offsetX: x, offsetY: y, width: 40, height: 40, relativeId: 0, huntFrequency: 0 },
  typeData: data, rawLine: "",
});

function world() {
  const w = createGameWorld(() => 0, mulberry32(9));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), null);
  return w;
}

describe("warp into a warp group", () => {
  it("lands inside a field of the group, skips other groups, and refuses without a field, map objects or a living player", () => {
    const w = world();
    const h = createGameHandle(w);
    expect(h.warpToWarpGroup(2)).toBe(false); // no map objects yet: the exit-spectator events retry
    installMapObjects(w, [field(1, 300, 300, { warpGroup: 1 }), field(2, 1200, 900, { warpGroup: 2 })]);
    const area = mapObjectsOf(w)!.warpFields.find((f) => f.group === 2)!.area;
    for (let i = 0; i < 5; i++) {
      expect(h.warpToWarpGroup(2)).toBe(true);
      expect(Math.abs(w.player.body.x - area.x)).toBeLessThanOrEqual(area.hw * 0.7 + 0.5);
      expect(Math.abs(w.player.body.y - area.y)).toBeLessThanOrEqual(area.hh * 0.7 + 0.5);
    }
    expect(h.warpToWarpGroup(7)).toBe(false);
    h.killVehicle();
    expect(h.warpToWarpGroup(1)).toBe(false);
  });
});

describe("spectator camera", () => {
  it("follows a remote player by net id, moves without letting go, and pans (screen px / zoom) within the map letting go", () => {
    const w = world();
    w.config.spectator = true;
    const h = createGameHandle(w);
    h.spawnNetPlayer(40, "Ann", "enemy", 1, 1);
    const sp = cameraState(w).spec;
    h.setSpectateTarget(40);
    expect(w.dummies.list[sp.follow]?.netPlayerId).toBe(40);
    h.setCameraPosition(500, 600);
    expect([w.camera.x, w.camera.y, w.dummies.list[sp.follow]?.netPlayerId]).toEqual([500, 600, 40]);
    w.camera.zoom = 2;
    h.panCamera(40, -20);
    expect([w.camera.x, w.camera.y, sp.follow]).toEqual([520, 590, -1]);
    h.panCamera(-1e6, 1e6);
    expect([w.camera.x, w.camera.y]).toEqual([0, 1600]);
    h.setSpectateTarget(41);
    expect(sp.follow).toBe(-1);
  });

  it("does not pan while playing (the camera follows the vehicle)", () => {
    const w = world();
    const h = createGameHandle(w);
    w.camera.x = 100;
    h.panCamera(50, 0);
    expect(w.camera.x).toBe(100);
  });
});
