// The game handle's recording operations: the replay recorder fed once per frame after the step,
// the replay player advanced before it, the playback references into the world, and the sends to
// the zone that a recording notes as events. Also the projectile log's stop and state.
import { blankProjectile } from "../game/projectiles";
import { netController } from "../net/netController";
import { useReplayStore } from "../stores/replayStore";
import { combatOf } from "./combatSection";
import { addDummy, createDummy } from "./dummies";
import type { GameWorld } from "./gameWorld";
import { isProjLogActive, stopProjLog } from "./projectileLog";
import { ReplayPlayer, type PlaybackRefs } from "./replayPlayer";
import { ReplayRecorder, type RecordedWorld } from "./replayRecorder";
import { KEYFRAME_INTERVAL, REPLAY_TICK_MS, REPLAY_TICK_RATE, REPLAY_VERSION, type ReplayEvent, type ReplayRecord } from "./replayRecord";

/** The sends a recording wraps. */
export interface RecordedSends {
  sendPlayerProduce(computerVehicleId: number, produceItemIndex: number): unknown;
  sendShop(itemId: number, quantity: number): unknown;
  sendShopSkill(skillId: number): unknown;
}

interface ReplayState {
  recorder: ReplayRecorder;
  player: ReplayPlayer | null;
  restoreSends: (() => void) | null;
  chat: (text: string, channel: string) => void;
}

const states = new WeakMap<GameWorld, ReplayState>();

export function replayOf(w: GameWorld): ReplayState {
  let s = states.get(w);
  if (!s) {
    s = { recorder: new ReplayRecorder(), player: null, restoreSends: null, chat: () => {} };
    states.set(w, s);
  }
  return s;
}

/** Where a replay's chat and notification lines go. */
export const setReplayChat = (w: GameWorld, chat: (text: string, channel: string) => void) => void (replayOf(w).chat = chat);

export const isReplayPlaying = (w: GameWorld) => states.get(w)?.player != null;

function recordedWorld(w: GameWorld): RecordedWorld {
  return {
    body: w.player.body,
    combat: { hp: w.stats.hp, energy: w.stats.energy, alive: w.player.alive },
    dummies: w.dummies.list,
    projectiles: w.projectiles,
    camera: w.camera,
  };
}

export function playbackRefs(w: GameWorld): PlaybackRefs {
  const combat = combatOf(w);
  return {
    vehicle: w.player,
    combat: {
      get hp() { return w.stats.hp; },
      set hp(v: number) { w.stats.hp = v; },
      get energy() { return w.stats.energy; },
      set energy(v: number) { w.stats.energy = v; },
      get alive() { return w.player.alive; },
      set alive(v: boolean) { w.player.alive = v; },
    },
    dummies: w.dummies.list,
    projectiles: w.projectiles,
    damageNumbers: combat.numbers,
    killFeed: combat.book.feed,
    addChatMessage: (text, channel) => replayOf(w).chat(text, channel),
    newProjectile: () => ({ ...blankProjectile(), alive: false }),
    // a played explosion lives until the replay drops it
    newExplosion: () => ({ x: 0, y: 0, vx: 0, vy: 0, rotation: 0, itemId: 0, frame: 0, timer: 0, alpha: 1, age: 0, maxAge: Number.MAX_SAFE_INTEGER }),
    now: () => w.nowMs,
  };
}

/** Before the step: a playing replay moves the world to its current tick. */
export function replayBeforeStep(w: GameWorld, elapsedMs: number, store = useReplayStore): void {
  const player = states.get(w)?.player;
  if (!player) return;
  player.tick_advance(elapsedMs, playbackRefs(w));
  if (store.getState().isPaused === player.playing) store.getState().setPaused(!player.playing);
}

/** After the step: a recording takes the frame's game time in ticks. */
export function replayAfterStep(w: GameWorld, dtMs: number): void {
  const s = states.get(w);
  if (s?.recorder.isActive) s.recorder.recordFrame(dtMs * w.config.speed, recordedWorld(w));
}

function wrapSends(w: GameWorld, sends: RecordedSends, record: (e: Omit<ReplayEvent, "tick">) => void): () => void {
  const original = { produce: sends.sendPlayerProduce, shop: sends.sendShop, skill: sends.sendShopSkill };
  const at = () => ({ x: Math.round(w.player.body.x), y: Math.round(w.player.body.y), killerName: w.readAlias(w.nowMs) || "Player" });
  sends.sendPlayerProduce = function (vehicle: number, index: number) {
    record({ type: "produce", ...at(), label: `veh ${vehicle} slot ${index}` });
    return original.produce.call(this, vehicle, index);
  };
  sends.sendShop = function (itemId: number, quantity: number) {
    record({ type: "buy", ...at(), itemId, amount: quantity });
    return original.shop.call(this, itemId, quantity);
  };
  sends.sendShopSkill = function (skillId: number) {
    record({ type: "skill", ...at(), itemId: skillId });
    return original.skill.call(this, skillId);
  };
  return () => {
    sends.sendPlayerProduce = original.produce;
    sends.sendShop = original.shop;
    sends.sendShopSkill = original.skill;
  };
}

export interface RecordingInfo {
  zoneName?: string;
  mapName?: string;
  playerAlias?: string;
}

export function replayOperations(w: GameWorld, sends: RecordedSends = netController, store = useReplayStore) {
  const s = replayOf(w);
  combatOf(w).recordKill = (event) => s.recorder.recordEvent(event);
  const ops = {
    recordReplayEvent(event: Omit<ReplayEvent, "tick">) {
      if (event && typeof event === "object" && typeof event.type === "string") s.recorder.recordEvent(event);
    },
    /** Starts a recording of the world as it is now; false while a replay plays. */
    startRecording(info: RecordingInfo = {}): boolean {
      if (s.player) return false;
      s.restoreSends?.();
      const list = w.dummies.list;
      s.recorder.startRecording({
        version: REPLAY_VERSION,
        zoneName: info.zoneName ?? "",
        mapName: info.mapName || "playground",
        startTime: Date.now(),
        tickRate: REPLAY_TICK_RATE,
        tickDurationMs: REPLAY_TICK_MS,
        dummyCount: list.length,
        dummyNames: list.map((d) => d.name),
        dummyTeams: list.map((d) => d.team),
        dummyVehicleIds: list.map((d) => d.vehicleId),
        playerAlias: info.playerAlias || w.readAlias(w.nowMs) || "Player",
        vehicleId: typeof w.vehicle?.id === "number" ? w.vehicle.id : 0,
        keyframeInterval: KEYFRAME_INTERVAL,
        isSpectator: w.config.spectator,
      });
      s.restoreSends = wrapSends(w, sends, (e) => s.recorder.recordEvent(e));
      store.getState().setRecording(true);
      return true;
    },
    stopRecording(): ReplayRecord | null {
      s.restoreSends?.();
      s.restoreSends = null;
      store.getState().setRecording(false);
      return s.recorder.stopRecording();
    },
    /** Plays a record in this world: its dummies are made up to the recorded count and take their recorded names. */
    startPlayback(record: ReplayRecord): boolean {
      if (!record?.header || !Array.isArray(record.keyframes)) return false;
      if (s.recorder.isActive) ops.stopRecording();
      const h = record.header;
      const count = Math.max(0, Math.floor(Number(h.dummyCount) || 0));
      while (w.dummies.list.length < count) if (addDummy(w.dummies, createDummy("", 0, 0)) < 0) break;
      for (let i = 0; i < Math.min(count, w.dummies.list.length); i++) {
        const d = w.dummies.list[i];
        d.name = h.dummyNames?.[i] || `Dummy ${i}`;
        d.team = h.dummyTeams?.[i] === "player" ? "player" : "enemy";
        d.vehicleId = Number(h.dummyVehicleIds?.[i]) || 0;
      }
      s.player = new ReplayPlayer(record, (tick) => store.getState().setCurrentTick(tick));
      const st = store.getState();
      st.setPlaying(true);
      st.setTotalTicks(s.player.totalTicks);
      st.setCurrentTick(0);
      st.setPaused(false);
      st.setPlaybackSpeed(1);
      s.player.play();
      return true;
    },
    stopPlayback() {
      if (!s.player) return;
      s.player = null;
      w.projectiles.projectiles.length = 0;
      w.projectiles.explosions.length = 0;
      w.projectiles.trails.length = 0;
      store.getState().reset();
    },
    getReplayPlaybackEngine: (): ReplayPlayer | null => s.player,
    getPlaybackRefs: (): PlaybackRefs => playbackRefs(w),
    stopProjLog: () => stopProjLog(w),
    isProjLogActive: () => isProjLogActive(w),
  };
  return ops;
}
