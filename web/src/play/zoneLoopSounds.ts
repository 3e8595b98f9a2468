// The zone's looping and exclusive sounds through the game audio engine: the archive a vehicle or item
// names is looked up in the zone folder (then the shared archive folders) by name, once; a sound that
// cannot be loaded is not asked for again.
import { desktopBackend } from "../ipc/desktopBackend";
import type { SoundRef } from "../game/world/mapObjects";
import { archivesByName, withExtension } from "../render/world/zoneSprites";
import { getGameAudio, type GameAudio } from "../services/gameAudio";
import { combatOf } from "./combatSection";
import type { LoopSink } from "./engineSounds";
import type { GameWorld } from "./gameWorld";

/** The exclusive channel of a weapon's charge-up sound. */
export const PREFIRE_CHANNEL = "prefire";

export type LoopAudio = Pick<GameAudio, "soundCache" | "startLoopFromBlo" | "stopLoop" | "stopLoopsExcept" | "isLooping" | "preloadFromBlo" | "playCachedExclusive" | "stopExclusive" | "resume">;

export interface ZoneLoopSoundDeps {
  audio: LoopAudio;
  scan(folder: string): Promise<{ name: string; path: string }[]>;
}

export interface ZoneLoopSounds extends LoopSink {
  /** Plays a sound on an exclusive channel (the weapon's charge-up); a stop while it loads keeps it silent. */
  exclusive(ref: SoundRef, volume: number, channel: string): Promise<void>;
  stopExclusive(channel: string): void;
}

export function createZoneLoopSounds(folder: string, sharedFolders: readonly string[] = [], deps: ZoneLoopSoundDeps = defaultDeps()): ZoneLoopSounds {
  const { audio } = deps;
  const dir = folder.replace(/[/\\]+$/, "");
  let names: Promise<Map<string, string>> | null = null;
  const failed = new Set<string>();
  const resolved = new Map<string, string>();
  const resolving = new Set<string>();
  const inFlight = new Set<string>();
  const channelGen = new Map<string, number>();

  const pathOf = async (archive: string): Promise<string> => {
    names ??= Promise.all([dir, ...sharedFolders.filter((f) => f && f !== dir)].map((f) => deps.scan(f).catch(() => []))).then(archivesByName);
    const byName = await names;
    const file = withExtension(archive, ".blo");
    return byName.get(archive.toLowerCase()) ?? byName.get(file.toLowerCase()) ?? `${dir}/${file}`;
  };
  // Names from the zone's files carry no folder parts.
  const plain = (ref: SoundRef) => !/[/\\:]|^\.\.?$/.test(ref.blobName) && !/[/\\:]|^\.\.?$/.test(ref.blobId);
  const soundKey = (ref: SoundRef) => `${ref.blobName.toLowerCase()}::${ref.blobId.toLowerCase()}`;

  /** The archive path of a sound once resolved; starts the look-up and answers null until then. */
  const ready = (ref: SoundRef): string | null => {
    const key = soundKey(ref);
    if (failed.has(key) || !plain(ref)) return null;
    const path = resolved.get(key);
    if (path !== undefined) return path;
    if (!resolving.has(key)) {
      resolving.add(key);
      void pathOf(ref.blobName).then((p) => void resolved.set(key, p));
    }
    return null;
  };

  return {
    loop(ref, volume, key, pan) {
      const path = ready(ref);
      if (path === null) return;
      // a start still waiting (for its load, or for the audio to resume after a user gesture) is not repeated
      if (inFlight.has(key)) return;
      const entry = withExtension(ref.blobId, ".wav");
      const wasPending = audio.isLooping(key);
      inFlight.add(key);
      void audio.startLoopFromBlo(path, entry, volume, key, pan).then(() => {
        inFlight.delete(key);
        if (!wasPending && !audio.isLooping(key) && !audio.soundCache.has(`${path}::${entry}`)) failed.add(soundKey(ref));
      });
    },
    stop: (key) => audio.stopLoop(key),
    stopExcept: (prefix, keep) => audio.stopLoopsExcept(prefix, keep),
    async exclusive(ref, volume, channel) {
      const gen = (channelGen.get(channel) ?? 0) + 1;
      channelGen.set(channel, gen);
      if (failed.has(soundKey(ref)) || !plain(ref)) return;
      const path = await pathOf(ref.blobName);
      const entry = withExtension(ref.blobId, ".wav");
      if (!audio.soundCache.has(`${path}::${entry}`)) await audio.preloadFromBlo(path, entry);
      if (!audio.soundCache.has(`${path}::${entry}`)) {
        failed.add(soundKey(ref));
        return;
      }
      if (channelGen.get(channel) !== gen) return;
      if (audio.playCachedExclusive(path, entry, volume, channel)) return;
      await audio.resume();
      if (channelGen.get(channel) === gen) audio.playCachedExclusive(path, entry, volume, channel);
    },
    stopExclusive(channel) {
      channelGen.set(channel, (channelGen.get(channel) ?? 0) + 1);
      audio.stopExclusive(channel);
    },
  };
}

/** Plays the local weapon's charge-up sounds through `sounds`; returns the undo. */
export function linkPrefireSound(w: GameWorld, sounds: Pick<ZoneLoopSounds, "exclusive" | "stopExclusive">): () => void {
  const fire = combatOf(w).fire;
  fire.prefireSound = (ref) => void sounds.exclusive(ref, 1, PREFIRE_CHANNEL);
  w.callbacks.stopPrefireSound = () => sounds.stopExclusive(PREFIRE_CHANNEL);
  return () => {
    sounds.stopExclusive(PREFIRE_CHANNEL);
    fire.prefireSound = () => {};
    w.callbacks.stopPrefireSound = () => {};
  };
}

function defaultDeps(): ZoneLoopSoundDeps {
  return { audio: getGameAudio(), scan: (f) => desktopBackend.scanBloDirectory(f) };
}
