import { describe, expect, it, vi } from "vitest";
import { createZoneLoopSounds, type LoopAudio } from "./zoneLoopSounds";

const flush = () => new Promise((r) => setTimeout(r, 0));

/** An engine whose loads succeed for the entries in `present`. */
function fakeAudio(present: Set<string>) {
  const cache = new Map<string, AudioBuffer>();
  const loops = new Map<string, string>();
  const exclusive = new Map<string, string>();
  const extracts: string[] = [];
  const load = async (archive: string, entry: string) => {
    extracts.push(`${archive}::${entry}`);
    if (present.has(`${archive}::${entry}`)) cache.set(`${archive}::${entry}`, {} as AudioBuffer);
  };
  const audio: LoopAudio = {
    soundCache: cache,
    startLoopFromBlo: vi.fn(async (archive: string, entry: string, _v: number, key: string) => {
      if (!cache.has(`${archive}::${entry}`)) await load(archive, entry);
      if (cache.has(`${archive}::${entry}`)) loops.set(key, entry);
    }),
    stopLoop: (key: string) => void loops.delete(key),
    stopLoopsExcept: () => {},
    isLooping: (key: string) => loops.has(key),
    preloadFromBlo: load,
    playCachedExclusive: (archive: string, entry: string, _v: number, channel: string) => {
      exclusive.set(channel, entry);
      return cache.has(`${archive}::${entry}`);
    },
    stopExclusive: (channel: string) => void exclusive.delete(channel),
    resume: async () => {},
  } as unknown as LoopAudio;
  return { audio, loops, exclusive, extracts };
}

const scan = async (folder: string) => (folder === "/zone" ? [{ name: "Engines.blo", path: "/zone/Engines.blo" }] : [{ name: "shared.blo", path: "/game/shared.blo" }]);

describe("zone loop sounds", () => {
  it("finds the archive by name in the zone or shared folders and loops the entry", async () => {
    const f = fakeAudio(new Set(["/zone/Engines.blo::idle.wav", "/game/shared.blo::hum.wav"]));
    const s = createZoneLoopSounds("/zone/", ["/game"], { audio: f.audio, scan });
    s.loop({ blobName: "engines", blobId: "idle" }, 0.4, "vehicle-idle", 0);
    await flush();
    s.loop({ blobName: "engines", blobId: "idle" }, 0.4, "vehicle-idle", 0);
    s.loop({ blobName: "SHARED.BLO", blobId: "hum.wav" }, 0.4, "vehicle-eng-1", 0);
    await flush();
    s.loop({ blobName: "SHARED.BLO", blobId: "hum.wav" }, 0.4, "vehicle-eng-1", 0);
    await flush();
    expect([...f.loops]).toEqual([["vehicle-idle", "idle.wav"], ["vehicle-eng-1", "hum.wav"]]);
  });

  it("does not ask again for a sound that failed to load, nor for names with folder parts", async () => {
    const f = fakeAudio(new Set());
    const s = createZoneLoopSounds("/zone", [], { audio: f.audio, scan });
    for (let i = 0; i < 4; i++) {
      s.loop({ blobName: "engines.blo", blobId: "missing.wav" }, 0.4, "vehicle-idle", 0);
      s.loop({ blobName: "../secret.blo", blobId: "x.wav" }, 0.4, "vehicle-thrust", 0);
      await flush();
    }
    expect(f.extracts).toEqual(["/zone/Engines.blo::missing.wav"]);
  });

  it("does not start a loop again while its start still waits for the audio to resume", async () => {
    const f = fakeAudio(new Set(["/zone/Engines.blo::idle.wav"]));
    let resume: () => void = () => {};
    const waiting = new Promise<void>((r) => (resume = r));
    f.audio.startLoopFromBlo = vi.fn(() => waiting.then(() => void f.loops.set("vehicle-idle", "idle.wav")));
    const s = createZoneLoopSounds("/zone", [], { audio: f.audio, scan });
    for (let i = 0; i < 5; i++) {
      s.loop({ blobName: "engines.blo", blobId: "idle.wav" }, 0.4, "vehicle-idle", 0);
      await flush();
    }
    expect(f.audio.startLoopFromBlo).toHaveBeenCalledTimes(1);
    resume();
    await flush();
    s.loop({ blobName: "engines.blo", blobId: "idle.wav" }, 0.4, "vehicle-idle", 0);
    expect(f.audio.startLoopFromBlo).toHaveBeenCalledTimes(2);
  });

  it("plays the charge-up on its channel, and a stop during the load keeps it silent", async () => {
    const f = fakeAudio(new Set(["/zone/Engines.blo::charge.wav"]));
    const s = createZoneLoopSounds("/zone", [], { audio: f.audio, scan });
    const started = s.exclusive({ blobName: "engines.blo", blobId: "charge.wav" }, 1, "prefire");
    s.stopExclusive("prefire");
    await started;
    expect(f.exclusive.has("prefire")).toBe(false);
    await s.exclusive({ blobName: "engines.blo", blobId: "charge.wav" }, 1, "prefire");
    expect(f.exclusive.get("prefire")).toBe("charge.wav");
  });
});
