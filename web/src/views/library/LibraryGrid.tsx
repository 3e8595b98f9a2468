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

type Row = { kind: "blo"; blo: FoundBloArchive } | { kind: "cells"; blo: FoundBloArchive; entries: BloEntryListing[] };

const CELL_PX = 112;
const HEADER_PX = 30;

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

  useEffect(() => {
    let cancelled = false;
    void whenIdle(200).then(() => {
      if (cancelled) return;
      const st = libraryStore.getState();
      const wanted = new Map<string, string[]>();
      for (let i = first; i <= last && i < rows.length; i++) {
        const row = rows[i];
        if (row.kind === "blo") {
          if (!st.loadedContents.has(row.blo.path)) void st.loadBloContents(row.blo.path);
          continue;
        }
        const names = row.entries.filter((e) => e.file_type === "zpk").map((e) => e.name);
        wanted.set(row.blo.path, [...(wanted.get(row.blo.path) ?? []), ...names]);
      }
      for (const [blo, names] of wanted) void st.preloadThumbnailsFor(blo, names);
    });
    return () => {
      cancelled = true;
    };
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
