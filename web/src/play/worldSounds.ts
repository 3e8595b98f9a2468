// World sounds of the zone's map objects (doors, switches, portals, area sounds): WAV entries of the
// zone's archives, read once each and played at their attenuated volume and pan.
import { readArchiveSound, type ArchiveSound, type ChatSoundDeps } from "../chat/chatSounds";
import { getGameAudio } from "../services/gameAudio";
import { desktopBackend } from "../ipc/desktopBackend";
import type { SoundRef } from "../game/world/mapObjects";

export type WorldSoundDeps = Pick<ChatSoundDeps, "archives" | "extract" | "log"> & {
  play: (archivePath: string, entry: string, wav: Uint8Array, volume: number, pan: number) => Promise<void>;
};

export class WorldSounds {
  private cache = new Map<string, Promise<ArchiveSound | null>>();
  constructor(private readonly folder: string, private readonly deps: WorldSoundDeps) {}

  /** Plays a sound; false when it cannot be read or played (reported once per sound). */
  async play(ref: SoundRef, volume: number, pan: number): Promise<boolean> {
    if (!(volume > 0) || !this.folder) return false;
    const key = `${ref.blobName.toLowerCase()}|${ref.blobId.toLowerCase()}`;
    let wav = this.cache.get(key);
    if (!wav) {
      wav = readArchiveSound(this.deps, this.folder, ref).catch((err) => {
        this.deps.log(`[Sound] ${ref.blobName}, ${ref.blobId} not found: ${err instanceof Error ? err.message : String(err)}`);
        return null;
      });
      this.cache.set(key, wav);
    }
    const sound = await wav;
    if (!sound) return false;
    try {
      await this.deps.play(sound.archivePath, sound.entry, sound.wav, Math.min(1, volume), pan);
      return true;
    } catch (err) {
      this.deps.log(`[Sound] ${ref.blobName}, ${ref.blobId} could not be played: ${err instanceof Error ? err.message : String(err)}`);
      return false;
    }
  }
}

/** The zone folder's world sounds through the archive commands. */
export function zoneWorldSounds(folder: string): WorldSounds {
  return new WorldSounds(folder, {
    archives: (f) => desktopBackend.scanBloDirectory(f),
    extract: (path, entry) => desktopBackend.extractBloEntry(path, entry),
    play: (archive, entry, wav, volume, pan) => getGameAudio().playEntryBytes(archive, entry, wav, volume, pan),
    log: (t) => console.warn(t),
  });
}
