import { describe, expect, it } from "vitest";
import { engineSoundFrame, ENGINE_LOOP_PREFIX, MAX_HEARD_ENGINES, stopEngineSounds, vehicleSound, type EngineActor, type LoopSink } from "./engineSounds";

const snd = (blobName: string, blobId: string) => ({ blobName, blobId, simultaneous: 0, unknown32: 0 });
const tank = { soundIdle: snd("engines.blo", "idle.wav"), soundThrust: snd("engines.blo", "thrust.wav") };

/** A sink that keeps the loops playing, as the engine would. */
function fakeSink() {
  const loops = new Map<string, { entry: string; volume: number; pan: number }>();
  const sink: LoopSink = {
    loop: (ref, volume, key, pan) => void loops.set(key, { entry: ref.blobId, volume, pan }),
    stop: (key) => void loops.delete(key),
    stopExcept: (prefix, keep) => {
      for (const k of [...loops.keys()]) if (k.startsWith(prefix) && !keep.has(k)) loops.delete(k);
    },
  };
  return { sink, loops };
}

const actor = (id: string, x: number, fields: Partial<EngineActor> = {}): EngineActor => ({ id, x, y: 0, alive: true, thrusting: false, vehicle: tank, ...fields });
const listener = { x: 0, y: 0, viewW: 1000, zoom: 1 };

describe("vehicle engine loops", () => {
  it("loops the player's idle sound, adds the thrust loop while thrusting and stops both when the player dies", () => {
    const { sink, loops } = fakeSink();
    engineSoundFrame({ player: actor("local", 0), others: [], listener }, sink);
    expect([...loops]).toEqual([["vehicle-idle", { entry: "idle.wav", volume: 0.4, pan: 0 }]]);
    engineSoundFrame({ player: actor("local", 0, { thrusting: true }), others: [], listener }, sink);
    expect(loops.get("vehicle-thrust")).toEqual({ entry: "thrust.wav", volume: 0.6, pan: 0 });
    engineSoundFrame({ player: actor("local", 0), others: [], listener }, sink);
    expect(loops.has("vehicle-thrust")).toBe(false);
    engineSoundFrame({ player: actor("local", 0, { alive: false, thrusting: true }), others: [], listener }, sink);
    expect(loops.size).toBe(0);
  });

  it("stops the player's loops while spectating (no driven vehicle) and keeps other engines", () => {
    const { sink, loops } = fakeSink();
    engineSoundFrame({ player: actor("local", 0, { thrusting: true }), others: [actor("d1", 100)], listener }, sink);
    engineSoundFrame({ player: null, others: [actor("d1", 100)], listener }, sink);
    expect([...loops.keys()]).toEqual([`${ENGINE_LOOP_PREFIX}d1`]);
  });

  it("hears only the nearest living engines within hearing, quieter with distance and panned to their side", () => {
    const { sink, loops } = fakeSink();
    const others = [
      actor("far", 5000), actor("dead", 10, { alive: false }),
      ...Array.from({ length: MAX_HEARD_ENGINES + 1 }, (_, i) => actor(`n${i}`, 100 + i * 100)),
    ];
    engineSoundFrame({ player: null, others, listener }, sink);
    expect([...loops.keys()].sort()).toEqual(Array.from({ length: MAX_HEARD_ENGINES }, (_, i) => `${ENGINE_LOOP_PREFIX}n${i}`));
    const near = loops.get(`${ENGINE_LOOP_PREFIX}n0`)!, farther = loops.get(`${ENGINE_LOOP_PREFIX}n3`)!;
    expect(farther.volume).toBeLessThan(near.volume);
    expect(farther.pan).toBeGreaterThan(0);
    // the nearest one dies: the fifth takes its place
    others[2] = actor("n0", 100, { alive: false });
    engineSoundFrame({ player: null, others, listener }, sink);
    expect(loops.has(`${ENGINE_LOOP_PREFIX}n0`)).toBe(false);
    expect(loops.has(`${ENGINE_LOOP_PREFIX}n${MAX_HEARD_ENGINES}`)).toBe(true);
  });

  it("takes no sound from a record that names none and stops everything when the scene goes", () => {
    expect(vehicleSound({ soundIdle: snd("None", "") }, "soundIdle")).toBeNull();
    expect(vehicleSound({ soundIdle: snd("none.blo", "x.wav") }, "soundIdle")).toBeNull();
    expect(vehicleSound(null, "soundThrust")).toBeNull();
    const { sink, loops } = fakeSink();
    engineSoundFrame({ player: actor("local", 0, { vehicle: { soundIdle: snd("None", "") } }), others: [actor("d", 50)], listener }, sink);
    expect([...loops.keys()]).toEqual([`${ENGINE_LOOP_PREFIX}d`]);
    stopEngineSounds(sink);
    expect(loops.size).toBe(0);
  });
});
