// Engine sounds of the vehicles: the player's idle and thrust loops on "vehicle-idle" and
// "vehicle-thrust", and the engines of the nearest other vehicles, heard by distance, on loops keyed
// "vehicle-eng-" + the vehicle's id. Loops stop when their vehicle dies, leaves hearing or the player
// spectates.
import { attenuate, hearingRadius } from "../game/soundAttenuation";
import type { SoundRef } from "../game/world/mapObjects";

export const IDLE_LOOP = "vehicle-idle";
export const THRUST_LOOP = "vehicle-thrust";
export const ENGINE_LOOP_PREFIX = "vehicle-eng-";
export const IDLE_VOLUME = 0.4;
export const THRUST_VOLUME = 0.6;
/** Other vehicles' engines heard at once (the nearest). */
export const MAX_HEARD_ENGINES = 4;
/** World sounds play at half their attenuated volume. */
const WORLD_GAIN = 0.5;

export interface LoopSink {
  /** Starts the loop `key` with `ref`, or updates its volume and pan when it already loops that sound. */
  loop(ref: SoundRef, volume: number, key: string, pan: number): void;
  stop(key: string): void;
  /** Stops every loop whose key starts with `prefix` and is not kept. */
  stopExcept(prefix: string, keep: ReadonlySet<string>): void;
}

export interface EngineActor {
  id: string;
  x: number;
  y: number;
  alive: boolean;
  thrusting: boolean;
  vehicle: Record<string, unknown> | null;
}

export interface EngineScene {
  /** The player's vehicle; null while it is not driven (dead, spectating, no vehicle). */
  player: EngineActor | null;
  others: readonly EngineActor[];
  listener: { x: number; y: number; viewW: number; zoom: number };
}

const NO_ARCHIVE = new Set(["", "none", "none.blo"]);

/** A vehicle's sound, or null when the record names none ("None" marks a missing idle sound). */
export function vehicleSound(vehicle: Record<string, unknown> | null, name: "soundIdle" | "soundThrust"): SoundRef | null {
  const s = vehicle?.[name] as Partial<SoundRef> | undefined;
  if (!s || typeof s.blobName !== "string" || typeof s.blobId !== "string") return null;
  const archive = s.blobName.trim(), entry = s.blobId.trim();
  return NO_ARCHIVE.has(archive.toLowerCase()) || !entry ? null : { blobName: archive, blobId: entry };
}

/** Sets the loops for one frame. */
export function engineSoundFrame(scene: EngineScene, sink: LoopSink): void {
  const p = scene.player;
  const idle = p?.alive ? vehicleSound(p.vehicle, "soundIdle") : null;
  const thrust = p?.alive && p.thrusting ? vehicleSound(p.vehicle, "soundThrust") : null;
  if (idle) sink.loop(idle, IDLE_VOLUME, IDLE_LOOP, 0);
  else sink.stop(IDLE_LOOP);
  if (thrust) sink.loop(thrust, THRUST_VOLUME, THRUST_LOOP, 0);
  else sink.stop(THRUST_LOOP);

  const { x, y, viewW, zoom } = scene.listener;
  const radius = hearingRadius(viewW, zoom);
  const heard: { key: string; ref: SoundRef; volume: number; pan: number; d2: number }[] = [];
  for (const a of scene.others) {
    if (!a.alive) continue;
    const ref = (a.thrusting ? vehicleSound(a.vehicle, "soundThrust") : null) ?? vehicleSound(a.vehicle, "soundIdle");
    const h = ref ? attenuate(a.x - x, a.y - y, radius) : null;
    if (!ref || !h) continue;
    const base = a.thrusting ? THRUST_VOLUME : IDLE_VOLUME;
    heard.push({ key: ENGINE_LOOP_PREFIX + a.id, ref, volume: Math.min(1, h.volume * WORLD_GAIN * base), pan: h.pan, d2: (a.x - x) ** 2 + (a.y - y) ** 2 });
  }
  heard.sort((a, b) => a.d2 - b.d2);
  const kept = heard.slice(0, MAX_HEARD_ENGINES);
  sink.stopExcept(ENGINE_LOOP_PREFIX, new Set(kept.map((h) => h.key)));
  for (const h of kept) sink.loop(h.ref, h.volume, h.key, h.pan);
}

/** Stops every engine loop (the scene is gone). */
export function stopEngineSounds(sink: LoopSink): void {
  sink.stop(IDLE_LOOP);
  sink.stop(THRUST_LOOP);
  sink.stopExcept(ENGINE_LOOP_PREFIX, new Set());
}
