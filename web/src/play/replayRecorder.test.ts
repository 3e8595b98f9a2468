import { describe, expect, it, vi } from "vitest";
import { applyDelta, buildSnapshot, makeDelta, MAX_REPLAY_EVENTS, PLAYER_FIELDS } from "./replayRecord";
import { ReplayRecorder, WINDOW_CAP_WARNING } from "./replayRecorder";
import { testHeader, testWorld } from "./replayTestWorld";

function recorder(clock = { t: 0 }) {
  const warn = vi.fn();
  const r = new ReplayRecorder({ now: () => clock.t, warn });
  r.startRecording(testHeader());
  return { r, warn, clock };
}

const record = (r: ReplayRecorder, w = testWorld()) => r.recordTick(w.body, w.combat, w.dummies, w.projectiles, w.camera);

describe("replay snapshots and deltas", () => {
  it("rounds positions, velocities and energy to 0.1, angles and health to whole numbers, zoom to 0.01", () => {
    const w = testWorld();
    Object.assign(w.body, { x: 12.345, y: -0.06, vx: 1.26, vy: 0.04, direction: 17.6, aimAngle: 0, animFrame: 2.4 });
    Object.assign(w.combat, { hp: 99.5, energy: 3.333, alive: false });
    w.dummies[0].body.x = 100.04;
    w.projectiles = {
      projectiles: [{ x: 1.01, y: 2.06, z: 3.14, itemId: 7, rotation: 1.6, alive: true, spawnZ: 4.44 }, { x: 0, y: 0, z: 0, itemId: 8, rotation: 0, alive: false, spawnZ: 0 }],
      explosions: [{ x: 5.55, y: 6.66, itemId: 9, frame: 3 }],
    };
    const s = buildSnapshot(5, w.body, w.combat, w.dummies, w.projectiles, { x: 1.23, y: 4.56, zoom: 1.234 });
    expect(s).toMatchObject({ tick: 5, px: 12.3, py: -0.1, pvx: 1.3, pvy: 0, pdir: 18, paim: 60, pHp: 100, pEnergy: 3.3, pAlive: false, pAnimFrame: 2, camX: 1.2, camY: 4.6, camZoom: 1.23 });
    expect(s.dummies[0]).toEqual({ x: 100, y: 10, dir: 0, hp: 100, energy: 0, alive: true, deathAnimFrame: 0, vx: 0, vy: 0 });
    expect(s.projectiles).toEqual([{ x: 1, y: 2.1, z: 3.1, itemId: 7, rotation: 2, alive: true, spawnZ: 4.4 }]);
    expect(s.explosions).toEqual([{ x: 5.6, y: 6.7, z: 0, itemId: 9, frameIndex: 3, alive: true }]);
    expect(buildSnapshot(0, w.body, w.combat, [], w.projectiles, null)).not.toHaveProperty("camX");
  });

  it("a delta carries only what changed, in mask order, and applies back to the same snapshot", () => {
    const w = testWorld();
    const a = buildSnapshot(1, w.body, w.combat, w.dummies, w.projectiles, w.camera);
    const zoomOnly = buildSnapshot(2, w.body, w.combat, w.dummies, w.projectiles, { ...w.camera!, zoom: 1.5 });
    expect(makeDelta(a, zoomOnly)).toEqual({ tick: 2, playerMask: 2048, playerFields: [1.5], dummies: [null, null], projectiles: null, explosions: null });
    const noCamera = buildSnapshot(3, w.body, w.combat, w.dummies, w.projectiles, null);
    expect(makeDelta(buildSnapshot(2, w.body, w.combat, w.dummies, w.projectiles, { x: 3, y: 4, zoom: 2 }), noCamera)).toMatchObject({ playerMask: 512 | 1024 | 2048, playerFields: [0, 0, 1] });

    const cases: { change: (x: ReturnType<typeof testWorld>) => void; mask: number; fields: number[] }[] = [
      { change: (x) => (x.body.x = 5), mask: 1, fields: [5] },
      { change: (x) => ((x.body.y = 2), (x.body.direction = 3)), mask: 2 | 4, fields: [2, 3] },
      { change: (x) => ((x.combat.alive = false), (x.combat.hp = 0)), mask: 64 | 256, fields: [0, 0] },
      { change: (x) => (x.camera = { x: 7, y: 0, zoom: 1 }), mask: 512, fields: [7] },
    ];
    for (const c of cases) {
      const x = testWorld();
      c.change(x);
      const b = buildSnapshot(2, x.body, x.combat, x.dummies, x.projectiles, x.camera);
      const d = makeDelta(a, b);
      expect([d.playerMask, d.playerFields]).toEqual([c.mask, c.fields]);
      const back = applyDelta(a, d);
      for (const f of PLAYER_FIELDS.slice(0, 9)) expect(back[f]).toBe(b[f]);
    }
  });

  it("dummies and shot lists change as a whole record or list", () => {
    const w = testWorld();
    const a = buildSnapshot(1, w.body, w.combat, w.dummies, w.projectiles, w.camera);
    w.dummies[1].hp = 40;
    w.projectiles = { projectiles: [{ x: 1, y: 1, z: 0, itemId: 1, rotation: 0, alive: true, spawnZ: 0 }], explosions: [] };
    const b = buildSnapshot(2, w.body, w.combat, w.dummies, w.projectiles, w.camera);
    const d = makeDelta(a, b);
    expect(d.dummies).toEqual([null, b.dummies[1]]);
    expect(d.projectiles).toEqual(b.projectiles);
    expect(applyDelta(a, d)).toEqual(b);
    // rotation alone does not make a new list
    const c = buildSnapshot(3, w.body, w.combat, w.dummies, { projectiles: [{ ...w.projectiles.projectiles[0], rotation: 9 }], explosions: [] }, w.camera);
    expect(makeDelta(b, c).projectiles).toBeNull();
  });
});

describe("ReplayRecorder", () => {
  it("stores a keyframe every 60 ticks and deltas between, and stop gives the total", () => {
    const { r } = recorder();
    for (let i = 0; i < 130; i++) record(r);
    const rec = r.stopRecording()!;
    expect(rec.keyframes.map((k) => k.tick)).toEqual([0, 60, 120]);
    expect(rec.deltas).toHaveLength(127);
    expect(rec.header.totalTicks).toBe(130);
    expect(r.isActive).toBe(false);
    expect(r.stopRecording()).toBeNull();
  });

  it("a recording of 40000 ticks keeps keyframes from tick 3960 on and warns once", () => {
    const { r, warn } = recorder();
    const w = testWorld();
    for (let i = 0; i < 40000; i++) {
      w.body.x = i;
      record(r, w);
    }
    const rec = r.stopRecording()!;
    expect(rec.keyframes[0].tick).toBe(3960);
    expect(rec.keyframes.at(-1)!.tick).toBe(39960);
    expect(rec.deltas[0].tick).toBe(3961);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith(WINDOW_CAP_WARNING);
    expect(rec.header.totalTicks).toBe(40000);
  });

  it("trimming drops the events older than the kept keyframe", () => {
    const { r, clock } = recorder();
    for (let i = 0; i < 36100; i++) {
      if (i === 10 || i === 36050) r.recordEvent({ type: "kill", killerName: String(i) });
      record(r);
    }
    clock.t = 0;
    expect(r.stopRecording()!.events.map((e) => e.killerName)).toEqual(["36050"]);
  });

  it("an event takes the later of the current tick and the clock's tick, and only the newest 20000 stay", () => {
    const { r, clock } = recorder({ t: 1000 });
    record(r);
    clock.t = 1000 + 16.666 * 30;
    r.recordEvent({ type: "chat", chatMessage: "dropped frames" });
    clock.t = 1000;
    r.recordEvent({ type: "chat", chatMessage: "on time" });
    expect(r.stopRecording()!.events.map((e) => e.tick)).toEqual([30, 1]);

    const { r: r2 } = recorder();
    for (let i = 0; i < MAX_REPLAY_EVENTS + 5; i++) r2.recordEvent({ type: "skill", itemId: i });
    const events = r2.stopRecording()!.events;
    expect(events).toHaveLength(MAX_REPLAY_EVENTS);
    expect(events[0].itemId).toBe(5);
  });

  it("the total counts events beyond the last tick", () => {
    const { r, clock } = recorder();
    record(r);
    clock.t = 16.666 * 10;
    r.recordEvent({ type: "chat" });
    expect(r.stopRecording()!.header.totalTicks).toBe(11);
  });

  it("frames add up to ticks of 16.666 ms: an early frame records none, a late one each tick it spans", () => {
    const { r } = recorder();
    const w = testWorld();
    expect([r.recordFrame(7, w), r.recordFrame(7, w), r.recordFrame(7, w)]).toEqual([0, 0, 1]);
    expect(r.recordFrame(50, w)).toBe(3);
    expect(r.recordFrame(-5, w)).toBe(0);
    expect(r.currentTick).toBe(4);
    // 144 Hz and 30 fps give the same tick count for the same game time
    const at = (frameMs: number) => {
      const { r: x } = recorder();
      for (let t = 0; t < 1000; t += frameMs) x.recordFrame(frameMs, w);
      return x.currentTick;
    };
    expect(Math.abs(at(1000 / 144) - at(1000 / 30))).toBeLessThanOrEqual(1);
  });

  it("does nothing when not recording", () => {
    const r = new ReplayRecorder({ warn: () => {} });
    record(r);
    r.recordEvent({ type: "chat" });
    expect(r.recordFrame(100, testWorld())).toBe(0);
    expect(r.stopRecording()).toBeNull();
  });
});
