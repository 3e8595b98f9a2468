import { describe, expect, it } from "vitest";
import { reEvalTurretTeams, serverAngle, spawnNetTurret, syncNetVehicles, type NetTurretNews, type TurretRecord } from "./netTurrets";

const turret = (over: Partial<TurretRecord>): TurretRecord => ({
  type: 9, x: 0, y: 0, z: 0, health: 100, alive: true, fireAngle: 0, playerSide: true, netVehicleId: -1, netTeamId: -1,
  builtByMe: false, optimisticMakerAt: -Infinity, hideId: 0, ...over,
});
const news = (over: Partial<NetTurretNews> = {}): NetTurretNews => ({ vehicleId: 77, type: 9, x: 10, y: 0, z: 4, health: 50, angle: 60, team: 2, ...over });
const ctx = (over = {}) => ({ now: 10_000, myTeam: 1, vehicleType: (t: number) => (t === 9 ? 5 : t === 8 ? 2 : undefined), hideAt: () => 12, ...over });

describe("server turrets", () => {
  it("matches by type within 32 px, a dead one first, and takes the server's state", () => {
    const list = [turret({ x: 5 }), turret({ x: 20, alive: false, health: 0 })];
    const r = spawnNetTurret(list, news(), ctx());
    expect(r.kind).toBe("matched");
    expect(r.kind === "matched" && r.turret).toBe(list[1]);
    expect(list[1]).toMatchObject({ netVehicleId: 77, x: 10, z: 4, alive: true, playerSide: false });
    expect(list[1].fireAngle).toBeCloseTo(Math.PI / 2 - Math.PI / 2, 9);
    expect(serverAngle(0)).toBeCloseTo(-Math.PI / 2, 9);
    // later news for the same server id, health 0 on a living turret: dead
    spawnNetTurret(list, news({ health: 0, x: 500 }), ctx());
    expect(list[1]).toMatchObject({ alive: false, x: 500 });
  });

  it("a provisional turret of the player's own within 3000 ms and 256 px, else a new one on the nearby hide", () => {
    const mine = turret({ x: 200, builtByMe: true, optimisticMakerAt: 8000 });
    const list = [mine];
    expect(spawnNetTurret(list, news(), ctx()).kind).toBe("matched");
    const late = [turret({ x: 200, builtByMe: true, optimisticMakerAt: 1000 })];
    const r = spawnNetTurret(late, news(), ctx());
    expect(r.kind).toBe("created");
    expect(late).toHaveLength(2);
    expect(late[1].hideId).toBe(12);
  });

  it("unknown types queue, non-computer types are refused; sides re-evaluate", () => {
    expect(spawnNetTurret([], news({ type: 3 }), ctx()).kind).toBe("queued");
    expect(spawnNetTurret([], news({ type: 8 }), ctx()).kind).toBe("refused");
    const list = [turret({ netTeamId: 2, playerSide: false }), turret({ netTeamId: -1 })];
    reEvalTurretTeams(list, 2);
    expect(list.map((t) => t.playerSide)).toEqual([true, true]);
  });
});

describe("server vehicles", () => {
  it("matches by server id, then by type and nearest position; adds free enterable ones", () => {
    const parked = [
      { id: "unoccupied-1-0", vehicleId: 4, team: "player" as const, x: 0, y: 0, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0 },
      { id: "unoccupied-1-1", vehicleId: 4, team: "player" as const, x: 300, y: 0, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0 },
    ];
    syncNetVehicles(parked, [{ id: 11, type: 4, x: 290, y: 5, yaw: 2, owner: 0 }, { id: 12, type: 4, x: 10, y: 0, yaw: 1, owner: 3 }], () => true);
    expect(parked.map((p) => [p.serverVehicleId, p.occupied])).toEqual([[12, true], [11, false]]);
    syncNetVehicles(parked, [{ id: 11, type: 4, x: 0, y: 0, yaw: 0, owner: 0 }, { id: 13, type: 6, x: 50, y: 50, yaw: 0, owner: 0 }, { id: 14, type: 7, x: 0, y: 0, yaw: 0, owner: 0 }], (t) => t === 6);
    expect(parked[1]).toMatchObject({ x: 0, serverVehicleId: 11 });
    expect(parked.map((p) => p.id)).toEqual(["unoccupied-1-0", "unoccupied-1-1", "net-vehicle-13"]);
    expect(parked[2]).toMatchObject({ team: "enemy", alive: true });
  });
});
