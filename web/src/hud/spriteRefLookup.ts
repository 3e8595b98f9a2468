// Finds the archive entry of a level's sprite reference in the archive index, trying in order:
// archive + "::" + entry, the same without ".zpk", the archive's file name with the bare entry
// (a derived map, rebuilt when the index changes size; the first entry wins), then any archive.
import type { ZpkIndexEntry } from "../services/mapViewerStore";

export interface SpriteRef {
  archive: string;
  entry: string;
}

const stripExt = (name: string, exts: RegExp) => name.replace(exts, "");
const archiveKey = (archive: string) => stripExt(archive.toLowerCase(), /\.(blo|lvb)$/).trim();
const bareEntry = (entry: string) => stripExt(entry.toLowerCase().trim(), /\.zpk$/);
const fileStem = (path: string) => stripExt((path.split(/[\\/]/).pop() ?? "").toLowerCase(), /\.[^.]*$/);

export function createSpriteRefLookup(index: () => ReadonlyMap<string, ZpkIndexEntry>) {
  let byFileName = new Map<string, ZpkIndexEntry>();
  let byEntry = new Map<string, ZpkIndexEntry>();
  let builtForSize = -1;
  const derive = (map: ReadonlyMap<string, ZpkIndexEntry>) => {
    if (map.size === builtForSize) return;
    builtForSize = map.size;
    byFileName = new Map();
    byEntry = new Map();
    for (const e of map.values()) {
      const entry = bareEntry(e.entryName);
      const key = `${fileStem(e.bloPath)}::${entry}`;
      if (!byFileName.has(key)) byFileName.set(key, e);
      if (!byEntry.has(entry)) byEntry.set(entry, e);
    }
  };
  return (ref: SpriteRef): ZpkIndexEntry | null => {
    const map = index();
    const archive = archiveKey(ref.archive);
    const entry = ref.entry.toLowerCase().trim();
    const bare = bareEntry(entry);
    const direct = map.get(`${archive}::${entry}`) ?? map.get(`${archive}::${bare}`);
    if (direct) return direct;
    derive(map);
    return byFileName.get(`${archive}::${bare}`) ?? byEntry.get(bare) ?? null;
  };
}
