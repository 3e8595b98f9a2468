// The archives' entries as a virtualised grid of thumbnails. Archives are read when their
// header scrolls into view; the thumbnails of the visible rows are asked for at the next idle
// moment, so scrolling and typing never wait for them.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useMemo, useRef, useState } from "react";
import type { FoundBloArchive } from "../../ipc/desktopBackend";
import type { BloEntryListing } from "../../ipc/rawDecoders";
import { whenIdle } from "../../lib/idle";
import { libraryStore, useLibraryStore } from "./libraryInstance";
import { thumbnailKey } from "./libraryModel";

// Archives not read yet take the rows their entry count needs, so the scroll height is
// right from the start and reading follows the scroll position.
type Row =
  | { kind: "blo"; blo: FoundBloArchive }
  | { kind: "cells"; blo: FoundBloArchive; entries: BloEntryListing[] }
  | { kind: "unread"; blo: FoundBloArchive; cells: number };

const CELL_PX = 112;
const HEADER_PX = 30;
const READ_AHEAD_ROWS = 40;

export function LibraryGrid({ files }: { files: FoundBloArchive[] }) {
  const contents = useLibraryStore((s) => s.loadedContents);
  const thumbs = useLibraryStore((s) => s.thumbnailCache);
  const selected = useLibraryStore((s) => s.selectedItem);
  useLibraryStore((s) => s.searchQuery + "|" + s.searchScope + "|" + s.fileTypeFilter);
  const scrollRef = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(600);

  useEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth || 600);
    measure();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);

  const columns = Math.max(1, Math.floor(width / CELL_PX));
  const rows = useMemo(() => {
    const out: Row[] = [];
    const st = libraryStore.getState();
    for (const blo of files) {
      out.push({ kind: "blo", blo });
      if (!st.loadedContents.has(blo.path)) {
        for (let left = blo.entry_count; left > 0; left -= columns) out.push({ kind: "unread", blo, cells: Math.min(columns, left) });
        continue;
      }
      const entries = st.getFilteredEntries(blo.path);
      for (let i = 0; i < entries.length; i += columns) out.push({ kind: "cells", blo, entries: entries.slice(i, i + columns) });
    }
    return out;
  }, [files, contents, columns]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: (i) => (rows[i].kind === "blo" ? HEADER_PX : CELL_PX),
    overscan: 4,
  });
  const items = virtualizer.getVirtualItems();
  const first = items[0]?.index ?? 0;
  const last = items[items.length - 1]?.index ?? -1;

  // One thumbnail request at a time, always for what is visible when it starts: scrolling
  // fast never leaves a queue of requests for rows long gone.
  const range = useRef({ first, last, rows });
  range.current = { first, last, rows };
  const inFlight = useRef(false);
  const pump = useRef<() => void>(() => {});
  pump.current = () => {
    if (inFlight.current) return;
    const { first: from, last: to, rows: all } = range.current;
    const st = libraryStore.getState();
    const wanted = new Map<string, string[]>();
    // Archives in view and a little ahead of it are read together in one call.
    const unread = new Set<string>();
    for (let i = from; i <= to + READ_AHEAD_ROWS && i < all.length; i++) {
      if (!st.loadedContents.has(all[i].blo.path)) unread.add(all[i].blo.path);
    }
    if (unread.size > 0) void st.loadBloContentsMany([...unread]);
    // Thumbnails for the rows in view and one screen below it, so a steady scroll finds them ready.
    const ahead = to + (to - from + 1);
    for (let i = from; i <= ahead && i < all.length; i++) {
      const row = all[i];
      if (row.kind !== "cells") continue;
      const names = row.entries
        .filter((e) => e.file_type === "zpk" && !st.thumbnailCache.has(thumbnailKey(row.blo.path, e.name)))
        .map((e) => e.name);
      if (names.length > 0) wanted.set(row.blo.path, [...(wanted.get(row.blo.path) ?? []), ...names]);
    }
    if (wanted.size === 0) return;
    inFlight.current = true;
    void Promise.all([...wanted].map(([blo, names]) => st.preloadThumbnailsFor(blo, names))).finally(() => {
      inFlight.current = false;
      const before = [...wanted.values()].flat().length;
      const stillMissing = [...wanted].flatMap(([blo, names]) => names.filter((n) => !libraryStore.getState().thumbnailCache.has(thumbnailKey(blo, n))));
      // Ask again only when the view moved or something arrived; failed entries are not retried.
      if (stillMissing.length < before || range.current.first !== from || range.current.last !== to) pump.current();
    });
  };

  // At most one idle wait is pending: while the view keeps moving, the wait is not restarted
  // at every frame (which would starve it), and the pump reads the range as it is by then.
  const scheduled = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  useEffect(() => {
    if (scheduled.current) return;
    scheduled.current = true;
    void whenIdle(100).then(() => {
      scheduled.current = false;
      if (mounted.current) pump.current();
    });
  }, [first, last, rows]);

  return (
    <div ref={scrollRef} className="min-h-0 flex-1 overflow-auto" data-testid="library-grid">
      <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {items.map((v) => {
          const row = rows[v.index];
          const style = { position: "absolute" as const, top: 0, left: 0, right: 0, transform: `translateY(${v.start}px)` };
          if (row.kind === "blo") {
            return (
              <div key={v.key} style={{ ...style, height: HEADER_PX }} className="flex items-center px-2 text-sm font-semibold text-cyan-200">
                {row.blo.name}
                {!contents.has(row.blo.path) && <span className="ml-2 text-xs text-gray-500">Loading...</span>}
              </div>
            );
          }
          if (row.kind === "unread") {
            return (
              <div key={v.key} style={{ ...style, height: CELL_PX }} className="flex gap-1 px-1">
                {Array.from({ length: row.cells }, (_, i) => (
                  <div key={i} className="shrink-0 rounded border border-cyan-900/30" style={{ width: CELL_PX - 6, height: CELL_PX - 6 }} />
                ))}
              </div>
            );
          }
          return (
            <div key={v.key} style={{ ...style, height: CELL_PX }} className="flex gap-1 px-1">
              {row.entries.map((entry) => {
                const url = thumbs.get(thumbnailKey(row.blo.path, entry.name))?.dataUrl;
                const isSelected = selected.bloPath === row.blo.path && selected.entryName === entry.name;
                return (
                  <button
                    key={entry.name}
                    type="button"
                    title={entry.name}
                    data-entry={entry.name}
                    onClick={() => libraryStore.getState().selectItem(row.blo.path, entry.name)}
                    className={`flex shrink-0 flex-col items-center justify-center overflow-hidden rounded border p-1 ${
                      isSelected ? "border-fuchsia-400" : "border-cyan-900/50 hover:border-cyan-400"
                    }`}
                    style={{ width: CELL_PX - 6, height: CELL_PX - 6 }}
                  >
                    {url ? (
                      <img src={url} alt={entry.name} className="max-h-[72px] max-w-[96px]" style={{ imageRendering: "pixelated" }} />
                    ) : (
                      <span className="text-2xl text-gray-600">{entry.file_type === "wav" ? "🔊" : entry.file_type === "zpk" ? "⏳" : "📄"}</span>
                    )}
                    <span className="mt-1 w-full truncate text-center text-[10px] text-gray-400">{entry.name}</span>
                  </button>
                );
              })}
            </div>
          );
        })}
      </div>
    </div>
  );
}
