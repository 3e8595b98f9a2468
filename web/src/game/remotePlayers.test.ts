import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import {
  attributeDrop,
  chatBubbleText,
  createRemoteState,
  deadReckon,
  drawnAt,
  pushRemoteBody,
  dupWindowMs,
  extendStamp,
  fireAgeTicks,
  findNetPlayer,
  killNetPlayerDummy,
  noteClockSync,
  recordLocalHit,
  runPendingRevives,
  spawnNetPlayer,
  spawnNetProjectile,
  spawnServerProjectile,
  updateNetPlayer,
  type NetUpdate,
  type RemoteEnv,
  type RemoteShot,
} from "./remotePlayers";

const VEHICLE = { hitpoints: 500, energyMax: 100, rollFriction: 0, rollTopSpeed: 300, rollRotate: 10, barrelLength: 10, fireHeight: 20 };
const ITEMS: Record<number, Record<string, unknown>> = {
  10: { itemType: ItemType.Projectile, fireDelay: 20 },
  11: { itemType: ItemType.Projectile, fireDelay: 3 },
  12: { itemType: ItemType.MultiUse, children: [{ itemID: 10, deltaAngle: -5 }, { itemID: 10, deltaAngle: 5 }, { itemID: 0 }] },
};

function setup() {
  const clock = { t: 10000 };
  const logs: string[] = [];
  const sounds: [string, number][] = [];
  const shots: RemoteShot[] = [];
  const env: RemoteEnv = {
    now: () => clock.t,
    log: (l) => logs.push(l),
    sound: (n, v) => sounds.push([n, v]),
    vehicle: (id) => (id === 1 ? VEHICLE : undefined),
    item: (id) => ITEMS[id],
    replayPlaying: () => false,
    respawnDelayMs: 3000,
    spawnProjectile: (s) => shots.push(s),
  };
  const rs = createRemoteState();
  spawnNetPlayer(rs, env, 7, "Remote", "enemy", 2, 1);
  const p = findNetPlayer(rs, 7)!;
  const update = (over: Partial<NetUpdate> = {}) =>
    updateNetPlayer(rs, env, { netId: 7, x: 100, y: 100, vx: 0, vy: 0, heading: 0, health: 500, ...over });
  return { clock, logs, sounds, shots, env, rs, p, update };
}

describe("spawning", () => {
  it("takes the vehicle's maxima, defaults to 600 hit points, updates an existing id in place", () => {
    const s = setup();
    expect(s.p).toMatchObject({ hp: 500, maxHp: 500, maxEnergy: 100, team: "enemy" });
    expect(spawnNetPlayer(s.rs, s.env, 8, "Other", "player", 1, 99)).toBe(1);
    expect(findNetPlayer(s.rs, 8)).toMatchObject({ hp: 600, maxHp: 600 });
    expect(spawnNetPlayer(s.rs, s.env, 7, "Renamed", "player", 1, 1)).toBe(0);
    expect(s.rs.players).toHaveLength(2);
    expect(s.p).toMatchObject({ name: "Renamed", team: "player" });
  });

  it("refuses at 100 players and while a replay plays", () => {
    const s = setup();
    for (let i = 100; i < 199; i++) spawnNetPlayer(s.rs, s.env, i, "x", "enemy", 2, 1);
    expect(s.rs.players).toHaveLength(100);
    expect(spawnNetPlayer(s.rs, s.env, 500, "x", "enemy", 2, 1)).toBe(-1);
    expect(spawnNetPlayer(s.rs, { ...s.env, replayPlaying: () => true }, 501, "x", "enemy", 2, 1)).toBe(-1);
  });
});

describe("position updates", () => {
  it.each([
    [65, "snapped", 165],
    [63, "steered", 100],
  ])("a packet %d px from the current position is %s", (dx, outcome, xAfter) => {
    const s = setup();
    s.update({ vx: 10 });
    s.clock.t += 100;
    expect(s.update({ x: 100 + dx, vx: 10 })).toBe(outcome);
    expect(s.p.body.x).toBe(xAfter);
    if (outcome === "steered") expect(s.p._netIvx).toBe(Math.trunc((10 + 20 * 63) * 10));
  });

  it("a wire velocity of 0 on one axis stops that axis exactly at the packet position", () => {
    const s = setup();
    s.update({ vx: 50, vy: 50 });
    s.clock.t += 100;
    expect(s.update({ x: 130, y: 120, vx: 50, vy: 0 })).toBe("steered");
    expect(s.p.body.y).toBe(120);
    expect(s.p._netIvy).toBe(0);
    expect(s.p.body.x).toBe(100);
  });

  it("an update after a silence of more than 2000 ms snaps", () => {
    const s = setup();
    s.update();
    s.clock.t += 2001;
    expect(s.update({ x: 110 })).toBe("snapped");
  });

  it("drops an older stamp while the last one is recent, logging at most 3 times", () => {
    const s = setup();
    noteClockSync(s.rs, 5000, s.clock.t);
    s.update({ stamp: 5000 });
    for (let i = 0; i < 5; i++) {
      s.clock.t += 100;
      expect(s.update({ stamp: 4900, x: 300 })).toBe("stale");
    }
    expect(s.p.body.x).toBe(100);
    expect(s.logs.filter((l) => l.startsWith("[SYNC] stale update dropped pid="))).toHaveLength(3);
    // Once the accepted stamp is 2000 ms old, an older stamp is taken again.
    s.clock.t += 2000;
    expect(s.update({ stamp: 4900, x: 300 })).toBe("snapped");
  });

  it.each([
    ["NaN position", { x: NaN }],
    ["huge velocity", { vx: 1e9 }],
    ["fractional heading", { heading: 1.5 }],
    ["negative health", { health: -1 }],
    ["out-of-range id", { netId: -3 }],
    ["negative stamp", { stamp: -5 }],
  ])("drops a corrupt update with one log line: %s", (_n, over) => {
    const s = setup();
    s.update();
    const before = { ...s.p.body, hp: s.p.hp };
    expect(s.update(over as Partial<NetUpdate>)).toBe("dropped");
    expect({ ...s.p.body, hp: s.p.hp }).toEqual(before);
    expect(s.logs).toHaveLength(1);
  });

  it("a respawn 500 ms after the death waits until the death animation has run 1000 ms", () => {
    const s = setup();
    s.update();
    killNetPlayerDummy(s.rs, s.env, 7);
    s.clock.t += 500;
    expect(s.update({ x: 900, y: 900, health: 450 })).toBe("waiting");
    expect(s.p.alive).toBe(false);
    s.clock.t += 499;
    runPendingRevives(s.rs, s.env);
    expect(s.p.alive).toBe(false);
    s.clock.t += 1;
    runPendingRevives(s.rs, s.env);
    expect(s.p).toMatchObject({ alive: true, hp: 450, maxHp: 450, body: { x: 900, y: 900 } });
  });

  it("health 0 after being healthy predicts the death; the server's kill then only clears the prediction", () => {
    const s = setup();
    s.update();
    s.update({ health: 0 });
    expect(s.p).toMatchObject({ alive: false, deaths: 1, _deathPredicted: true });
    expect(killNetPlayerDummy(s.rs, s.env, 7)).toBe(false);
    expect(s.p.deaths).toBe(1);
  });

  it("a player first seen with health 0 is dead at once and not counted", () => {
    const s = setup();
    s.update({ health: 0 });
    expect(s.p).toMatchObject({ alive: false, deaths: 0 });
  });
});

describe("clock", () => {
  it("extends 16-bit stamps to the nearest wrap of the server's now", () => {
    const s = setup();
    expect(extendStamp(s.rs, 123, 1000)).toBe(123); // no sync yet: raw
    noteClockSync(s.rs, 200000, 1000); // server is 199000 ahead
    const serverNow = 200000;
    const low = serverNow & 0xffff;
    expect(extendStamp(s.rs, low - 50, 1000)).toBe(serverNow - 50);
    expect(extendStamp(s.rs, (low + 100) & 0xffff, 1000)).toBe(serverNow + 100);
  });

  it.each([
    [500, 50],
    [900, 80], // capped
    [-20, 30], // from the future
    [2500, 30], // implausibly old
  ])("a shot %d ms old is fast-forwarded by %d ticks", (age, ticks) => {
    const clock = { offset: 0, validUntil: Infinity, minOneWay: Infinity };
    expect(fireAgeTicks(clock, 10000, 10000 - age)).toBe(ticks);
  });

  it("without a valid clock offset the age is 30 ticks", () => {
    expect(fireAgeTicks({ offset: 0, validUntil: -Infinity, minOneWay: Infinity }, 10000, 9000)).toBe(30);
  });
});

describe("remote shots", () => {
  it.each([
    [0, 1],
    [3, null],
    [4, 30],
    [11, 30],
    [12, 60],
  ])("fire delay %d ticks gives a stamp window of %s ms", (d, w) => {
    expect(dupWindowMs(d)).toBe(w);
  });

  it("two deliveries of the same shot 20 ms apart spawn once; the next real shot spawns", () => {
    const s = setup();
    s.update();
    expect(spawnNetProjectile(s.rs, s.env, 7, 10, 0, 1000)).toBe(1);
    s.clock.t += 20;
    expect(spawnNetProjectile(s.rs, s.env, 7, 10, 0, 1000)).toBe(0);
    expect(s.logs.some((l) => l.startsWith("[NETFIRE] dup delivery dropped key="))).toBe(true);
    s.clock.t += 200;
    expect(spawnNetProjectile(s.rs, s.env, 7, 10, 0, 1200)).toBe(1);
    // A fast weapon (below 40 ms) is never deduplicated.
    expect(spawnNetProjectile(s.rs, s.env, 7, 11, 0, 1200)).toBe(1);
    expect(spawnNetProjectile(s.rs, s.env, 7, 11, 0, 1200)).toBe(1);
  });

  it("muzzle, owner side and a spread seed every client shares", () => {
    const a = setup();
    const b = setup();
    for (const s of [a, b]) {
      s.update({ vx: 10 });
      spawnNetProjectile(s.rs, s.env, 7, 12, 60, 777);
    }
    expect(a.shots.map((x) => x.direction)).toEqual([55, 65]);
    expect(a.shots[0]).toMatchObject({ owner: "net", ownerNetTeamId: 2, z: 20, inheritVx: 15, ageTicks: 30 });
    expect(a.shots[0].x).toBeCloseTo(110); // heading 60 points along +x, barrel 10
    expect(a.shots[0].random()).toBe(b.shots[0].random());
  });

  it("ignores shots of unknown or dead firers and corrupt shots", () => {
    const s = setup();
    expect(spawnNetProjectile(s.rs, s.env, 99, 10, 0, 1)).toBe(0);
    expect(spawnNetProjectile(s.rs, s.env, 7, 10, NaN, 1)).toBe(0);
    killNetPlayerDummy(s.rs, s.env, 7);
    expect(spawnNetProjectile(s.rs, s.env, 7, 10, 0, 1)).toBe(0);
    expect(s.shots).toHaveLength(0);
  });
});

describe("server shots", () => {
  it("spawn at the given point without age, on the owner's side, children expanded; corrupt ones are dropped", () => {
    const s = setup();
    expect(spawnServerProjectile(s.rs, s.env, 50, 60, 10, 12, 100, 7)).toBe(2);
    expect(s.shots.map((x) => [x.owner, x.x, x.y, x.z, x.direction, x.ageTicks])).toEqual([
      ["net", 50, 60, 10, 95, 0],
      ["net", 50, 60, 10, 105, 0],
    ]);
    expect(spawnServerProjectile(s.rs, s.env, Infinity, 60, 10, 12, 100, 7)).toBe(0);
    expect(s.logs).toHaveLength(1);
  });
});

describe("dead reckoning", () => {
  it("coasts at the wire velocity without friction and turns toward the target heading", () => {
    const s = setup();
    s.update({ vx: 100, heading: 60 });
    deadReckon(s.rs, s.env, 100);
    expect(s.p.body.x).toBeCloseTo(110);
    expect(s.p.body.direction).toBe(33); // rollRotate 10 x min(100/10, 3.3)
    expect(s.p._curVx).toBe(100);
  });

  it("thrust is used only while the last update is fresh and respects the top speed", () => {
    const s = setup();
    s.update({ heading: 60, moveInput: 127 });
    s.p.body.direction = 60;
    deadReckon(s.rs, s.env, 500);
    expect(Math.hypot(s.p._netIvx, s.p._netIvy)).toBeLessThanOrEqual(3000);
    expect(s.p._netIvx).toBeGreaterThan(2900);
    const moved = s.p.body.x;
    s.clock.t += 2500;
    s.p._netIvx = 0;
    deadReckon(s.rs, s.env, 100);
    expect(s.p.body.x).toBe(moved);
  });
});

describe("where a remote player is drawn", () => {
  it("between steps at the dead-reckoned drawn position; with the packet snap switch exactly at its last packet", () => {
    const s = setup();
    s.update({ vx: 100 });
    deadReckon(s.rs, s.env, 15);
    // 0.1 px per ms: one 10 ms step taken, half of the next drawn ahead.
    expect(s.p.body.x).toBeCloseTo(101);
    expect(drawnAt(s.p).x).toBeCloseTo(101.5);
    deadReckon(s.rs, s.env, 15, 1, undefined, true);
    expect(drawnAt(s.p)).toEqual({ x: 100, y: 100 });
    expect(s.p.body.x).toBeCloseTo(103);
  });

  it("before its first update and once dead it is drawn at its body", () => {
    const s = setup();
    expect(drawnAt(s.p)).toBe(s.p.body);
    s.update({ vx: 100 });
    deadReckon(s.rs, s.env, 15);
    s.p.alive = false;
    expect(drawnAt(s.p)).toBe(s.p.body);
  });

  it("a push adds to the dead-reckoned velocity in its own units, or replaces it; the dead are not pushed", () => {
    const s = setup();
    s.update({ vx: 100 });
    pushRemoteBody(s.p, { vx: 3000, vy: -500, absolute: false });
    expect([s.p._netIvx, s.p._netIvy]).toEqual([1300, -50]);
    pushRemoteBody(s.p, { vx: 3000, vy: 0, absolute: true });
    expect([s.p._netIvx, s.p._netIvy, s.p._curVx]).toEqual([300, 0, 30]);
    s.p.alive = false;
    pushRemoteBody(s.p, { vx: 3000, vy: 0, absolute: false });
    expect(s.p._netIvx).toBe(300);
  });
});

describe("damage attribution", () => {
  it("credits a drop to a recent local hit, parks it otherwise, and a later hit consumes the parked drop", () => {
    const s = setup();
    recordLocalHit(s.p, 1000);
    expect(attributeDrop(s.p, 40, 2000, true)).toBe(true);
    expect(attributeDrop(s.p, 30, 2100, true)).toBe(false);
    expect(recordLocalHit(s.p, 2500)).toBe(30);
    expect(s.p._myHitCredits).toHaveLength(0);
    // Credits older than 1500 ms are gone.
    recordLocalHit(s.p, 3000);
    expect(attributeDrop(s.p, 10, 4600, true)).toBe(false);
  });

  it("falls back to near ordnance only when no ally projectile was near and the player is visible", () => {
    const s = setup();
    s.p._myNearMs = 1000;
    expect(attributeDrop(s.p, 5, 1500, true)).toBe(true);
    expect(attributeDrop(s.p, 5, 1500, false)).toBe(false);
    s.p._allyNearMs = 1200;
    expect(attributeDrop(s.p, 5, 1500, true)).toBe(false);
    expect(s.p._pendingDrops.length).toBeLessThanOrEqual(8);
  });
});

it("chat bubbles are cut to 47 characters and an ellipsis beyond 48", () => {
  expect(chatBubbleText("a".repeat(48))).toBe("a".repeat(48));
  expect(chatBubbleText("a".repeat(49))).toBe(`${"a".repeat(47)}…`);
});
