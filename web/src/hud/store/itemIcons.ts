// Item icons for the store and the class screen: the graphic's archive name is found in the
// archive index by file name (else taken as a file of that name in the archive folder), the
// entry read with ".zpk" appended (else as given) and parsed. Results are kept per archive and
// entry, a failure as none, with one read in flight per entry.
import type { ZpkSprite } from "../../formats/zpk";
import { isNoGraphic, resolveArchivePath } from "../../services/archiveSprites";
import type { ZpkIndexEntry } from "../../services/mapViewerStore";

export interface IconSource {
  index(): ReadonlyMap<string, ZpkIndexEntry>;
  folder(): string;
  load(bloPath: string, entry: string): Promise<ZpkSprite | null>;
}

export function createIconCache(source: IconSource) {
  const done = new Map<string, ZpkSprite | null>();
  const inFlight = new Map<string, Promise<ZpkSprite | null>>();
  return function iconOf(archive: string, entry: string): ZpkSprite | null | Promise<ZpkSprite | null> {
    if (isNoGraphic(archive) || isNoGraphic(entry)) return null;
    const key = `${archive.toLowerCase()}::${entry.toLowerCase()}`;
    if (done.has(key)) return done.get(key)!;
    const running = inFlight.get(key);
    if (running) return running;
    const bloPath = resolveArchivePath(source.index(), archive, source.folder());
    const read = source
      .load(bloPath, entry)
      .catch(() => null)
      .then((sprite) => {
        done.set(key, sprite);
        inFlight.delete(key);
        return sprite;
      });
    inFlight.set(key, read);
    return read;
  };
}
