// The chat sounds of the zone loaded in the playground, read through the archive commands.
import { desktopBackend } from "../ipc/desktopBackend";
import { ChatSounds, playWav } from "./chatSounds";

let shared: ChatSounds | undefined;
export function zoneChatSounds(): ChatSounds {
  shared ??= new ChatSounds({
    archives: (folder) => desktopBackend.scanBloDirectory(folder),
    extract: (path, entry) => desktopBackend.extractBloEntry(path, entry),
    play: playWav,
    log: (t) => console.warn(t),
  });
  return shared;
}
