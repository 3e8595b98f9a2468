// The zone's chat sounds ("%5" in a chat line): WAV entries of archives named by the zone's
// configuration ([Bong] bong1..bong30 = archive name, entry name). An archive is looked up in
// the archive index of the zone's folder by name, else taken from that folder directly.
import type { BlobRef } from "../formats/zoneCfg";

export interface ChatSoundRef {
  blobName: string;
  blobId: string;
}

export const CHAT_SOUND_COUNT = 30;

/** Chat sounds 1-30 of the zone settings' bongs (index 0 unused). */
export function readChatSounds(bongs: readonly (BlobRef | null)[]): (ChatSoundRef | undefined)[] {
  return [undefined, ...bongs.slice(0, CHAT_SOUND_COUNT).map((b) => b ?? undefined)];
}

export interface ChatSoundDeps {
  /** Archives found in a folder (name and path). */
  archives(folder: string): Promise<{ name: string; path: string }[]>;
  extract(archivePath: string, entry: string): Promise<Uint8Array>;
  /** Plays the WAV bytes of an archive entry at a volume 0-1. */
  play(archivePath: string, entry: string, wav: Uint8Array, volume: number): Promise<void>;
  log(text: string): void;
}

const stem = (name: string) => name.toLowerCase().replace(/\.blo$/, "");
/** Archive and entry names come from a zone file: no folder parts. */
const plain = (name: string) => !/[/\\:]|^\.\.?$/.test(name);

/**
 * The WAV bytes of a sound named by archive and entry: the archive is looked up in the folder's archive
 * index by name, else taken from the folder directly. Names with folder parts are refused.
 */
export async function readArchiveSound(deps: Pick<ChatSoundDeps, "archives" | "extract">, folder: string, ref: ChatSoundRef): Promise<ArchiveSound> {
  if (!plain(ref.blobName) || !plain(ref.blobId)) throw new Error("names with folder parts are not read");
  const dir = folder.replace(/[/\\]+$/, "");
  const found = (await deps.archives(dir).catch(() => [])).find((a) => stem(a.name) === stem(ref.blobName));
  const path = found?.path ?? `${dir}/${/\.blo$/i.test(ref.blobName) ? ref.blobName : `${ref.blobName}.blo`}`;
  return { archivePath: path, entry: ref.blobId, wav: await deps.extract(path, ref.blobId) };
}

export interface ArchiveSound {
  archivePath: string;
  entry: string;
  wav: Uint8Array;
}

export class ChatSounds {
  private folder = "";
  private refs: (ChatSoundRef | undefined)[] = [];
  private cache = new Map<number, Promise<ArchiveSound | undefined>>();

  constructor(private readonly deps: ChatSoundDeps) {}

  setZone(folder: string, bongs: readonly (BlobRef | null)[]): void {
    this.folder = folder.replace(/[/\\]+$/, "");
    this.refs = readChatSounds(bongs);
    this.cache.clear();
  }

  /**
   * Starts chat sound n (1-30) without waiting for it: true when the zone names that sound (and the volume is
   * above 0), so that a line's first sound the zone has is the one played.
   */
  playNow(n: number, volume: number): boolean {
    if (!Number.isInteger(n) || n < 1 || n > CHAT_SOUND_COUNT || !(volume > 0) || !this.refs[n]) return false;
    void this.play(n, volume);
    return true;
  }

  /** Plays chat sound n (1-30); false when the zone has none or it cannot be read. */
  async play(n: number, volume: number): Promise<boolean> {
    if (!Number.isInteger(n) || n < 1 || n > CHAT_SOUND_COUNT || volume <= 0) return false;
    let wav = this.cache.get(n);
    if (!wav) {
      wav = this.load(n);
      this.cache.set(n, wav);
    }
    const sound = await wav;
    if (!sound) return false;
    try {
      await this.deps.play(sound.archivePath, sound.entry, sound.wav, Math.min(1, volume));
      return true;
    } catch (err) {
      this.deps.log(`[Chat] chat sound ${n} could not be played: ${err instanceof Error ? err.message : String(err)}`);
      return false;
    }
  }

  private async load(n: number): Promise<ArchiveSound | undefined> {
    const ref = this.refs[n];
    if (!ref || !this.folder) return undefined;
    try {
      return await readArchiveSound(this.deps, this.folder, ref);
    } catch (err) {
      this.deps.log(`[Chat] chat sound ${n} (${ref.blobName}, ${ref.blobId}) not found: ${err instanceof Error ? err.message : String(err)}`);
      return undefined;
    }
  }
}
