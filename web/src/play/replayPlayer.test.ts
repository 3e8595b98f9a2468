import { describe, expect, it, vi } from "vitest";
import { ReplayRecorder } from "./replayRecorder";
import { ReplayPlayer } from "./replayPlayer";
import { replayEventLine } from "./replayEvents";
import type { ReplayEvent, ReplayRecord } from "./replayRecord";
import { testHeader, testRefs, testWorld } from "./replayTestWorld";

/** A recording whose player x equals the tick, with events at the given ticks. */
function recording(ticks: number, events: Omit<ReplayEvent, "tick">[] = [], over = {}): ReplayRecord {
  const clock = { t: 0 };
  const r = new ReplayRecorder({ now: () => clock.t, warn: () => {} });
  r.startRecording(testHeader(over));
  const w = testWorld();
  for (let i = 0; i < ticks; i++) {
    w.body.x = i;
    w.dummies[0].alive = i < 30 || i >= 90;
    for (const e of events) if ((e as { at?: number }).at === i) r.recordEvent(e);
    r.recordTick(w.body, w.combat, w.dummies, w.projectiles, w.camera);
  }
  return r.stopRecording()!;
}

const FRAME = 1000 / 60;

describe("ReplayPlayer", () => {
  it("at speed 2 advances about 120 ticks per second and pauses at totalTicks - 1", () => {
    const onTick = vi.fn();
    const p = new ReplayPlayer(recording(300), onTick);
    const refs = testRefs();
    p.setSpeed(2);
    p.play();
    for (let i = 0; i < 60; i++) p.tick_advance(FRAME, refs);
    expect(p.tick).toBeGreaterThanOrEqual(119);
    expect(p.tick).toBeLessThanOrEqual(120);
    expect(refs.vehicle.body.x).toBe(p.tick);
    for (let i = 0; i < 120; i++) p.tick_advance(FRAME, refs);
    expect(p.tick).toBe(299);
    expect(p.playing).toBe(false);
    expect(onTick).toHaveBeenLastCalledWith(299);
  });

  it("seeking to tick 125 applies keyframe 120 and the deltas 121-125", () => {
    const rec = recording(200);
    const p = new ReplayPlayer(rec);
    const applied: number[] = [];
    const snap = p.snapshotAt.bind(p);
    expect(snap(125)?.px).toBe(125);
    const keyframe = rec.keyframes.find((k) => k.tick === 120)!;
    expect(keyframe.px).toBe(120);
    for (const d of rec.deltas) if (d.tick > 120 && d.tick <= 125) applied.push(d.tick);
    expect(applied).toEqual([121, 122, 123, 124, 125]);
    const refs = testRefs();
    const fresh = new ReplayPlayer(rec);
    fresh.seek(125, refs);
    expect([fresh.tick, refs.vehicle.body.x, refs.vehicle.drawX, refs.vehicle.body.ix]).toEqual([125, 125, 125, 1250000]);
    // only keyframe 120 and the deltas after it count: earlier ticks may be gone, later ones changed
    const marked = { ...rec, keyframes: rec.keyframes.map((k) => (k.tick === 120 ? { ...k, py: 77 } : k)),
      deltas: rec.deltas.filter((d) => d.tick > 120).map((d) => (d.tick === 126 ? { ...d, playerFields: [999] } : d)) };
    expect(new ReplayPlayer(marked).snapshotAt(125)).toMatchObject({ tick: 125, px: 125, py: 77 });
  });

  it("seek clamps to the recording and resolves nothing before the first keyframe", () => {
    const rec = recording(100);
    const p = new ReplayPlayer(rec);
    const refs = testRefs();
    p.seek(-50, refs);
    expect(p.tick).toBe(0);
    p.seek(5000, refs);
    expect(p.tick).toBe(99);
    expect(p.snapshotAt(-1)).toBeNull();
    expect(p.snapshotAt(500)).toBeNull();
    const trimmed = new ReplayPlayer({ ...rec, keyframes: rec.keyframes.slice(1), deltas: rec.deltas.filter((d) => d.tick > 60) });
    trimmed.seek(10, refs);
    expect(trimmed.tick).toBe(60);
  });

  it("an empty recording pauses at once", () => {
    const p = new ReplayPlayer({ ...recording(0), header: { ...testHeader(), totalTicks: 0 } });
    p.play();
    p.tick_advance(FRAME, testRefs());
    expect(p.playing).toBe(false);
  });

  it("applies dummies, combat and shots; a dummy that just died restarts its death animation", () => {
    const p = new ReplayPlayer(recording(100));
    const refs = testRefs();
    refs.projectiles.projectiles.push(refs.newProjectile(), refs.newProjectile());
    refs.projectiles.projectiles.forEach((q) => (q.alive = true));
    refs.projectiles.trails.push({});
    p.seek(29, refs);
    expect(refs.dummies[0]).toMatchObject({ alive: true, hp: 100, body: { x: 100, y: 10 } });
    expect(refs.combat).toEqual({ hp: 100, energy: 50, alive: true });
    expect(refs.projectiles.projectiles.map((q) => q.alive)).toEqual([false, false]);
    expect(refs.projectiles.trails).toHaveLength(0);
    p.seek(30, refs);
    expect(refs.dummies[0]).toMatchObject({ alive: false, deathAnimFrame: 0 });
    refs.dummies[0].deathAnimFrame = 4;
    p.seek(31, refs);
    expect(refs.dummies[0].deathAnimFrame).toBe(4);
    p.seek(95, refs);
    expect(refs.dummies[0].deathAnimFrame).toBeUndefined();
  });

  it("grows the shot lists and drops explosions no longer live", () => {
    const r = new ReplayRecorder({ warn: () => {} });
    r.startRecording(testHeader());
    const w = testWorld();
    w.projectiles = { projectiles: [{ x: 1, y: 2, z: 3, itemId: 4, rotation: 5, alive: true, spawnZ: 6 }], explosions: [{ x: 7, y: 8, itemId: 9, frame: 2 }] };
    r.recordTick(w.body, w.combat, w.dummies, w.projectiles, w.camera);
    w.projectiles = { projectiles: [], explosions: [] };
    r.recordTick(w.body, w.combat, w.dummies, w.projectiles, w.camera);
    const p = new ReplayPlayer(r.stopRecording()!);
    const refs = testRefs();
    p.seek(0, refs);
    expect(refs.projectiles.projectiles).toEqual([{ x: 1, y: 2, z: 3, itemId: 4, rotation: 5, alive: true, spawnZ: 6, owner: "player" }]);
    expect(refs.projectiles.explosions).toEqual([{ x: 7, y: 8, itemId: 9, frame: 2 }]);
    p.seek(1, refs);
    expect(refs.projectiles.projectiles[0].alive).toBe(false);
    expect(refs.projectiles.explosions).toEqual([]);
  });

  it("a spectator's recording moves the camera body 5 % towards the living dummies", () => {
    const p = new ReplayPlayer(recording(10, [], { isSpectator: true }));
    const refs = testRefs();
    refs.vehicle.body.vx = 9;
    p.seek(0, refs);
    // living dummies at (100, 10) and (200, 10): centre (150, 10)
    expect(refs.vehicle.body.x).toBeCloseTo(7.5);
    expect(refs.vehicle.body.y).toBeCloseTo(0.5);
    expect(refs.vehicle.body.vx).toBe(0);
  });

  it("shows each tick's events once, also those of ticks skipped at speed, and not again while paused", () => {
    const events = [
      { at: 2, type: "kill", killerName: "Ann", victimName: "Bob", killerTeam: "player", victimTeam: "enemy" },
      { at: 3, type: "kill" },
      { at: 3, type: "chat", chatSender: "Ann", chatMessage: "hi", chatChannel: "team" },
    ];
    const p = new ReplayPlayer(recording(20, events));
    const refs = testRefs();
    p.play();
    p.setSpeed(4);
    p.seek(1, refs);
    p.tick_advance(FRAME * 0.75, refs); // 1 -> 4
    expect(refs.killFeed).toEqual([
      { killer: "Ann", victim: "Bob", killerTeam: "player", victimTeam: "enemy", isSelfKill: false, timestamp: 1234 },
      { killer: "unknown", victim: "unknown", killerTeam: "enemy", victimTeam: "player", isSelfKill: false, timestamp: 1234 },
    ]);
    expect(refs.lines).toEqual([["Ann> hi", "team"]]);
    p.pause();
    p.tick_advance(FRAME, refs);
    p.tick_advance(FRAME, refs);
    expect(refs.killFeed).toHaveLength(2);
    expect(p.getEventsForRange(3, 3)).toHaveLength(2);
  });

  it("keeps the last 20 kill-feed entries and gives the camera of the current tick", () => {
    const many = Array.from({ length: 25 }, (_, i) => ({ at: 1, type: "kill", killerName: "k" + i }));
    const p = new ReplayPlayer(recording(5, many));
    const refs = testRefs();
    p.seek(1, refs);
    expect(refs.killFeed).toHaveLength(20);
    expect(refs.killFeed[0].killer).toBe("k5");
    expect(p.getCurrentCameraState()).toEqual({ x: 0, y: 0, zoom: 1 });
  });
});

describe("replay event lines", () => {
  const cases: [Partial<ReplayEvent>, string | null, string?][] = [
    [{ type: "chat", chatSender: "Ann", chatMessage: "hi", chatChannel: "arena" }, "Ann> hi", "arena"],
    [{ type: "chat", chatMessage: "notice", chatChannel: "private" }, "notice", "private"],
    [{ type: "chat", chatSender: "Ann", chatMessage: "hi", chatChannel: "all" }, "Ann> hi", "public"],
    [{ type: "flag", killerName: "Ann", action: "capture" }, "Ann captured the flag"],
    [{ type: "flag", action: "drop" }, "Someone dropped the flag"],
    [{ type: "flag", killerName: "Ann", action: "return" }, "Ann returned a flag"],
    [{ type: "flag", killerName: "Ann", action: "pickup" }, "Ann picked up the flag"],
    [{ type: "itemUse", killerName: "Ann", victimName: "Bob", action: "repair", amount: 25 }, "Bob was repaired (+25)"],
    [{ type: "itemUse", killerName: "Ann", action: "repair" }, "Ann was repaired"],
    [{ type: "portal", killerName: "Ann", action: "warp" }, "Ann warped"],
    [{ type: "portal", killerName: "Ann" }, "Ann used a portal"],
    [{ type: "produce", killerName: "Ann", label: "veh 3 slot 1" }, "Ann produced veh 3 slot 1"],
    [{ type: "produce" }, "Someone produced an item"],
    [{ type: "buy", killerName: "Ann", amount: -2 }, "Ann sold an item"],
    [{ type: "buy", killerName: "Ann", amount: 3 }, "Ann bought an item"],
    [{ type: "skill", killerName: "Ann", itemId: 4 }, "Ann purchased a skill"],
    [{ type: "kill" }, null],
    [{ type: "mystery" }, null],
  ];
  it.each(cases)("%o", (event, text, channel = "notification") => {
    const line = replayEventLine({ tick: 0, ...event } as ReplayEvent);
    expect(line).toEqual(text === null ? null : { text, channel });
  });
});
