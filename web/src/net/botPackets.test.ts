import { describe, expect, it } from "vitest";
import * as b from "./botPackets";
import { parseServerPacket, separatedRecords } from "./botParsers";

const bytes = (d: Uint8Array) => [...d];

describe("client packets", () => {
  it("lay out every short packet as the back end's client does", () => {
    const cases: [string, Uint8Array, number[]][] = [
      ["shop", b.buildShop(-1, -5), [5, 0xff, 0xff, 0, 0, 0xfb, 0xff, 0xff, 0xff]],
      ["explosion", b.buildExplosion(1, 2, 3, 4), [6, 1, 0, 2, 0, 3, 0, 4, 0]],
      ["shop skill", b.buildShopSkill(0x01020304), [7, 4, 3, 2, 1]],
      ["switch", b.buildPlayerSwitch(true, -2), [8, 1, 0xfe, 0xff]],
      ["flag", b.buildPlayerFlag(false, 3, true), [9, 0, 3, 0, 1]],
      ["join", b.buildPlayerJoin(-1), [10, 0xff, 0xff]],
      ["file request", b.buildStartUpdate("a.cfg"), [11, 0, 0, 0, 0, 97, 46, 99, 102, 103, 0]],
      ["ready", b.buildReady(), [12]],
      ["produce", b.buildPlayerProduce(1, 2), [13, 1, 0, 2, 0]],
      ["pickup", b.buildPlayerPickup(1, 2), [14, 1, 0, 2, 0]],
      ["use item", b.buildPlayerUseItem(2, 3, 4, 5, 1), [15, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0]],
      ["vehicle pickup", b.buildVehiclePickup(0x0102), [16, 2, 1]],
      ["damage", b.buildDamageEvent(1, 2, 3, 4), [20, 1, 0, 2, 0, 3, 0, 4, 0]],
      ["frames", b.buildFrames(60), [21, 60, 0, 0, 0]],
      ["drop", b.buildPlayerDrop(3, 4, 1, 2), [23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0, 3, 0, 4, 0]],
      ["chat", b.buildChat(1, "hi"), [24, 1, 0, 0, 104, 105, 0]],
      ["private chat", b.buildChat(2, "x", "bo", 3), [24, 2, 3, 98, 111, 0, 120, 0]],
      ["ball pickup", b.buildBallPickup(3, 0), [26, 3, 0, 0, 0, 0, 0]],
      ["environment", b.buildEnvironment(new Uint8Array([9, 8])), [31, 2, 0, 9, 8]],
      ["item expired", b.buildItemExpired(5), [32, 5, 0]],
      ["death", b.buildPlayerDeath(1, 2, 3, 4, 5), [33, 1, 2, 0, 0, 0, 0, 0, 3, 0, 4, 0, 5, 0, 0, 0]],
      ["portal", b.buildPlayerPortal(-3), [34, 0xfd, 0xff]],
      ["allow spectator", b.buildAllowSpectator(true, 7), [42, 1, 7, 0, 0, 0]],
      ["request spectator", b.buildRequestSpectator(9), [43, 9, 0, 0, 0, 0, 0]],
      [
        "ball drop",
        b.buildBallDrop({ scoring: true, ballId: 2, velocityX: 0, velocityY: 0, velocityZ: 0, dropX: 0, dropY: 0, dropZ: 0, playerId: 0x0304, ballFriction: -1 }, 0x01020304),
        [27, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 0xff, 0xff, 4, 3, 2, 1],
      ],
      ["spectator update", b.buildSpectatorUpdate(5, -6, 7, 0xaabbccdd), [28, 0, 0, 0, 0, 0xdd, 0xcc, 0, 0, 0, 0, 0xdd, 0xcc, 0xbb, 0xaa, 5, 0, 0xfa, 0xff, 7, 0]],
    ];
    for (const [name, got, want] of cases) expect(bytes(got), name).toEqual(want);
  });

  it("cuts and pads the fixed fields of login, arena join, banners, charts and file batches", () => {
    const login = b.buildLogin("u".repeat(40), "", () => 0);
    expect(login.length).toBe(156);
    expect(bytes(login.subarray(0, 8))).toEqual([1, 0, 155, 0, 0, 0, 0, 0]);
    expect(bytes(login.subarray(8, 40))).toEqual([...Array(31).fill(117), 0]);
    expect(bytes(login.subarray(40, 140))).toEqual(Array(100).fill(0));
    expect(new DataView(login.buffer).getUint32(140, true)).toBe(10001);
    expect(bytes(b.buildLogin("ab", "t".repeat(70), () => 0).subarray(72, 136))).toEqual([...Array(63).fill(116), 0]);
    expect(b.loginNonce(() => 0.9999999999)).toBeLessThanOrEqual(4294967294);

    const join = b.buildJoinArena("abc", 0xa1b2c3d4);
    expect(join.length).toBe(30);
    expect(bytes(join.subarray(0, 17))).toEqual([37, 0, 0, 0, 0, 0, 0xd4, 0xc3, 0xb2, 0xa1, 0x80, 0x07, 0x38, 0x04, 97, 98, 99]);
    expect(bytes(b.buildJoinArena("x".repeat(20), 0).subarray(14))).toEqual([...Array(15).fill(120), 0]);

    expect(bytes(b.buildSetBanner(new Uint8Array(500).fill(0xab)))).toEqual([2, ...Array(432).fill(0xab)]);
    const to = b.buildBannerTo(0x0102, new Uint8Array(10).fill(1));
    expect([to.length, ...to.subarray(0, 3)]).toEqual([435, 19, 2, 1]);
    expect(bytes(b.buildChartRequest(2, "o".repeat(64)).subarray(2))).toEqual(Array(64).fill(111));

    const batch = b.buildRequestUpdate(["a", "n".repeat(40)]);
    expect(batch.length).toBe(66);
    expect([batch[0], batch[1], batch[2], batch[33], batch[34], batch[65]]).toEqual([30, 97, 0, 30, 110, 110]);
  });

  it("builds the player update with its tick and up to eight equipment ids", () => {
    const state = {
      energy: -2,
      itemId: 7,
      health: 60,
      velocityX: 1,
      velocityY: -1,
      velocityZ: 2,
      positionX: 100,
      positionY: 200,
      positionZ: 3,
      yaw: 9,
      direction: 0x0102,
    };
    const p = b.buildPlayerUpdate(state, 0x55667788);
    expect(p.length).toBe(33);
    expect(bytes(p.subarray(0, 11))).toEqual([28, 0xfe, 0xff, 0, 0, 0x88, 0x77, 0, 0, 7, 0]);
    expect(new DataView(p.buffer).getUint32(11, true)).toBe(0x55667788);
    expect(bytes(p.subarray(15))).toEqual([60, 0, 1, 0, 0xff, 0xff, 2, 0, 100, 0, 200, 0, 3, 0, 9, 0x02, 0x01, 0x49]);
    expect(b.buildPlayerUpdate({ ...state, activeEquip: [1, 2, 3] }, 0).length).toBe(39);
    const full = b.buildPlayerUpdate({ ...state, activeEquip: [1, 2, 3, 4, 5, 6, 7, 0x0809, 10] }, 0);
    expect([full.length, full[47], full[48]]).toEqual([49, 0x09, 0x08]);
  });
});

function fixed(text: string, size: number): number[] {
  const out = Array(size).fill(0);
  [...new TextEncoder().encode(text)].slice(0, size - 1).forEach((c, i) => (out[i] = c));
  return out;
}
const le16 = (n: number) => [n & 0xff, (n >> 8) & 0xff];

describe("server packets", () => {
  it("reads flags, including the all-0xFF form that disables every flag", () => {
    expect(parseServerPacket(26, new Uint8Array(10).fill(0xff))).toEqual([{ type: "FlagUpdate", flags: [], disable_all: true }]);
    const two = new Uint8Array([...le16(1), ...le16(-1), ...le16(10), ...le16(20), ...le16(2), 26, ...le16(2), ...le16(5), ...le16(30), ...le16(40), ...le16(1)]);
    expect(parseServerPacket(26, two)).toEqual([
      {
        type: "FlagUpdate",
        disable_all: false,
        flags: [
          { flag_id: 1, carrier_id: -1, pos_x: 10, pos_y: 20, team_id: 2 },
          { flag_id: 2, carrier_id: 5, pos_x: 30, pos_y: 40, team_id: 1 },
        ],
      },
    ]);
  });

  it("reads vehicle records: a Spectator body skips no extra byte, a Car body skips one", () => {
    const spectator = [...le16(1), ...le16(50), ...le16(7), 4, ...le16(11), ...le16(12)];
    const car = [...le16(2), ...le16(60), ...le16(-1), 10, ...[5, 6, 7, 8, 9].flatMap(le16), 0xee];
    const computer = [...le16(3), ...le16(70), ...le16(0), 20, ...[90, 2, 1, 2, 3].flatMap(le16), 33, ...Array(9).fill(0), 0xee];
    const [event] = parseServerPacket(37, new Uint8Array([...spectator, ...car, ...computer]))!;
    expect(event).toEqual({
      type: "VehiclesUpdate",
      vehicles: [
        { vehicle_type: "Spectator", vehicle_id: 1, type_id: 50, owner_id: 7, pos_x: 11, pos_y: 12 },
        { vehicle_type: "Car", vehicle_id: 2, type_id: 60, owner_id: -1, health: 5, pos_x: 6, pos_y: 7, pos_z: 8, yaw: 9 },
        { vehicle_type: "Computer", vehicle_id: 3, type_id: 70, owner_id: 0, health: 90, team_id: 2, pos_x: 1, pos_y: 2, pos_z: 3, yaw: 33 },
      ],
    });
  });

  it("reads players entering, skipping records without an alias, with separators between records", () => {
    const record = (alias: string, id: number) => [...fixed("Titan", 32), ...fixed(alias, 32), ...fixed("sq", 32), ...le16(id), ...le16(40), ...le16(1), 0, 0, 0, 0, 0];
    const payload = new Uint8Array([...record("Bot1", 3), 2, ...record("", 4), 2, ...record("Bot2", 5)]);
    expect(separatedRecords(payload, 2, 107)).toHaveLength(3);
    expect(parseServerPacket(2, payload)).toEqual([
      { type: "PlayerEnter", team_name: "Titan", alias: "Bot1", squad_name: "sq", player_id: 3, vehicle_type_id: 40, team_id: 1 },
      { type: "PlayerEnter", team_name: "Titan", alias: "Bot2", squad_name: "sq", player_id: 5, vehicle_type_id: 40, team_id: 1 },
    ]);
  });

  it("splits a team update into a player's state or a computer vehicle's state and fire", () => {
    const head = (player: number, item: number) => [0, ...le16(100), ...le16(item), ...le16(9), 1, 0, 0, 0, ...le16(player)];
    const player = new Uint8Array([...head(4, 0), ...le16(50), ...[1, 2, 3, 10, 20, 30].flatMap(le16), 7, ...le16(120), 0, ...le16(11), ...le16(0), ...le16(12)]);
    expect(parseServerPacket(40, player)).toEqual([
      {
        type: "PlayerTeamUpdate",
        player_id: 4,
        energy: 100,
        item_id: 0,
        vehicle_id: 9,
        tick_update: 1,
        health: 50,
        velocity_x: 1,
        velocity_y: 2,
        velocity_z: 3,
        position_x: 10,
        position_y: 20,
        position_z: 30,
        yaw: 7,
        direction: 120,
        active_equip: [11, 12],
      },
    ]);
    const computer = new Uint8Array([...head(65535, 8), ...le16(80), ...le16(2), ...le16(5), ...le16(6), ...le16(7), ...Array(6).fill(0), 44]);
    expect(parseServerPacket(40, computer)!.map((e) => e.type)).toEqual(["ComputerStateUpdate", "ComputerFire"]);
    expect(parseServerPacket(40, computer)![1]).toMatchObject({ item_id: 8, position_x: 5, fire_angle: 44 });
    expect(parseServerPacket(40, player.subarray(0, 30))).toEqual([]);
  });

  it("reads charts, chat and player state, and reports unknown types as raw", () => {
    const chart = new Uint8Array([...new TextEncoder().encode("Title\0Col\0row1\0\0row2\0")]);
    expect(parseServerPacket(48, chart)).toEqual([{ type: "DisplayChart", title: "Title", columns: "Col", rows: ["row1", "row2"] }]);
    expect(parseServerPacket(35, new Uint8Array([3, 24, 65, 0, 104, 105]))).toEqual([{ type: "Chat", chat_type: 3, bong: 24, from: "A", message: "hi" }]);
    const state = new Uint8Array([100, 0, 0, 0, 0, 0, ...le16(2), ...le16(0), ...le16(5), ...le16(7), ...le16(3)]);
    expect(parseServerPacket(18, state)).toEqual([{ type: "PlayerState", cash: 100, experience: 0, experience_remaining: 0, inventory: [[7, 3]] }]);
    expect(parseServerPacket(99, new Uint8Array(3))).toBeNull();
    expect(parseServerPacket(27, new Uint8Array(27))).toEqual([]);
  });
});
