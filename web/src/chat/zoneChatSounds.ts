// The chat sounds of the zone loaded in the playground, read through the archive commands.
import { desktopBackend } from "../ipc/desktopBackend";
import { getGameAudio } from "../services/gameAudio";
import { ChatSounds } from "./chatSounds";

let shared: ChatSounds | undefined;
export function zoneChatSounds(): ChatSounds {
  shared ??= new ChatSounds({
    archives: (folder) => desktopBackend.scanBloDirectory(folder),
    extract: (path, entry) => desktopBackend.extractBloEntry(path, entry),
    play: (archive, entry, wav, volume) => getGameAudio().playEntryBytes(archive, entry, wav, volume),
    log: (t) => console.warn(t),
  });
  return shared;
}
