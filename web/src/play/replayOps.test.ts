import { afterEach, describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { useReplayStore } from "../stores/replayStore";
import { combatOf } from "./combatSection";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel } from "./gameWorld";
import { noteProjectileEvents, startProjLog, PROJ_LOG_HEADER } from "./projectileLog";
import { replayAfterStep, replayBeforeStep, replayOperations, setReplayChat, type RecordedSends } from "./replayOps";

function game() {
  const w = createGameWorld(() => 0, mulberry32(3));
  w.config.playgroundMode = true;
  w.readAlias = () => "Ace";
  setLevel(w, emptyLevel(100, 100), null);
  const h = createGameHandle(w);
  h.spawnDummy("Red 1", 300, 300);
  h.spawnDummy("Blue 1", 400, 300, "player");
  return { w, h };
}

afterEach(() => useReplayStore.getState().reset());

describe("recording and playback through the game handle", () => {
  it("records a frame per 16.666 ms of game time and plays it back into a fresh world with the recorded dummies", () => {
    const { w, h } = game();
    expect(h.startRecording({ zoneName: "arena", mapName: "Main" })).toBe(true);
    expect(useReplayStore.getState().isRecording).toBe(true);
    for (let i = 0; i < 120; i++) {
      w.player.body.x = 100 + i;
      w.dummies.list[0].body.x = 300 - i;
      if (i === 60) {
        w.dummies.list[0].alive = false;
        h.recordReplayEvent({ type: "kill", killerName: "Ace", victimName: "Red 1" });
      }
      replayAfterStep(w, 1000 / 60);
    }
    const record = h.stopRecording()!;
    expect(record.header).toMatchObject({ zoneName: "arena", mapName: "Main", dummyCount: 2, dummyNames: ["Red 1", "Blue 1"], dummyTeams: ["enemy", "player"], playerAlias: "Ace", isSpectator: false });
    expect(record.header.totalTicks).toBeGreaterThanOrEqual(119);
    expect(h.stopRecording()).toBeNull();

    const other = createGameWorld(() => 0, mulberry32(4));
    setLevel(other, emptyLevel(100, 100), null);
    const oh = createGameHandle(other);
    const lines: string[] = [];
    setReplayChat(other, (t) => lines.push(t));
    expect(oh.startPlayback(record)).toBe(true);
    expect(other.dummies.list.map((d) => [d.name, d.team])).toEqual([["Red 1", "enemy"], ["Blue 1", "player"]]);
    expect(useReplayStore.getState()).toMatchObject({ isPlaying: true, currentTick: 0, isPaused: false, playbackSpeed: 1, totalTicks: record.header.totalTicks });
    // while it plays, the zone's news does not reach the world
    expect(oh.spawnNetPlayer(77, "Late", "enemy", 1, 0)).toBe(-1);
    const engine = oh.getReplayPlaybackEngine()!;
    engine.seek(70, oh.getPlaybackRefs());
    expect(other.player.body.x).toBe(170);
    expect(other.dummies.list[0]).toMatchObject({ alive: false, body: { x: 230 } });
    expect(combatOf(other).book.feed.map((e) => e.victim)).toEqual([]);
    engine.seek(60, oh.getPlaybackRefs());
    expect(combatOf(other).book.feed.map((e) => e.victim)).toEqual(["Red 1"]);
    expect(useReplayStore.getState().currentTick).toBe(60);
    for (let i = 0; i < 100; i++) replayBeforeStep(other, 1000 / 60);
    expect(useReplayStore.getState()).toMatchObject({ isPaused: true, currentTick: record.header.totalTicks! - 1 });
    oh.stopPlayback();
    expect(oh.getReplayPlaybackEngine()).toBeNull();
    expect(useReplayStore.getState().isPlaying).toBe(false);
    expect(oh.spawnNetPlayer(77, "Late", "enemy", 1, 0)).toBeGreaterThanOrEqual(0);
  });

  it("game speed counts: at speed 2 a frame of 16.666 ms records two ticks", () => {
    const { w, h } = game();
    w.config.speed = 2;
    h.startRecording();
    for (let i = 0; i < 30; i++) replayAfterStep(w, 16.666);
    expect(h.stopRecording()!.header.totalTicks).toBe(60);
  });

  it("wraps produce, shop and skill sends while recording and restores them after", () => {
    const { w } = game();
    const sent: string[] = [];
    const sends: RecordedSends = {
      sendPlayerProduce: (v, i) => sent.push(`produce ${v} ${i}`),
      sendShop: (item, n) => sent.push(`shop ${item} ${n}`),
      sendShopSkill: (id) => sent.push(`skill ${id}`),
    };
    const original = { ...sends };
    const ops = replayOperations(w, sends);
    w.player.body.x = 12.4;
    w.player.body.y = 30;
    ops.startRecording();
    sends.sendPlayerProduce(5, 2);
    sends.sendShop(9, -3);
    sends.sendShopSkill(4);
    const events = ops.stopRecording()!.events.map(({ tick: _t, ...e }) => e);
    expect(events).toEqual([
      { type: "produce", x: 12, y: 30, killerName: "Ace", label: "veh 5 slot 2" },
      { type: "buy", x: 12, y: 30, killerName: "Ace", itemId: 9, amount: -3 },
      { type: "skill", x: 12, y: 30, killerName: "Ace", itemId: 4 },
    ]);
    expect(sent).toEqual(["produce 5 2", "shop 9 -3", "skill 4"]);
    expect(sends).toEqual(original);
  });

  it("refuses a record without keyframes and does not record while a replay plays", () => {
    const { w, h } = game();
    expect(h.startPlayback({ header: {} } as never)).toBe(false);
    h.startRecording();
    replayAfterStep(w, 20);
    const record = h.stopRecording()!;
    expect(h.startPlayback(record)).toBe(true);
    expect(h.startRecording()).toBe(false);
  });
});

describe("projectile log", () => {
  it("keeps a bounded number of events and stops with its text", () => {
    const { w, h } = game();
    expect(h.isProjLogActive()).toBe(false);
    expect(h.stopProjLog()).toBeNull();
    startProjLog(w, 2);
    expect(h.isProjLogActive()).toBe(true);
    w.nowMs = 1230;
    w.projectiles.events.push({ type: "fire", x: 1.25, y: 2 }, { type: "bounce", x: 3, y: 4, itemId: 7 }, { type: "fire", x: 0, y: 0 });
    noteProjectileEvents(w);
    const log = h.stopProjLog()!;
    expect(log.events).toBe(2);
    expect(log.text.split("\n")).toEqual([PROJ_LOG_HEADER, "123\tfire\t1.3\t2\t\t\t\t\t240,128,1,100", "123\tbounce\t3\t4\t7\t\t\t\t240,128,1,100", ""]);
    expect(h.isProjLogActive()).toBe(false);
  });
});
