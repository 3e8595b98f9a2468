// The archives as an expandable tree, virtualised so thousands of entries scroll smoothly.
import { useVirtualizer } from "@tanstack/react-virtual";
import { useEffect, useMemo, useRef } from "react";
import type { FoundBloArchive } from "../../ipc/desktopBackend";
import type { BloEntryListing } from "../../ipc/rawDecoders";
import { libraryStore, useLibraryStore } from "./libraryInstance";

type Row =
  | { kind: "blo"; blo: FoundBloArchive }
  | { kind: "entry"; blo: FoundBloArchive; entry: BloEntryListing }
  | { kind: "loading"; blo: FoundBloArchive };

const ROW_PX = 26;
const icon = (e: BloEntryListing) => (e.file_type === "zpk" ? "🖼️" : e.file_type === "wav" ? "🔊" : "📄");

export function LibraryTree({ files }: { files: FoundBloArchive[] }) {
  const expanded = useLibraryStore((s) => s.expandedNodes);
  const contents = useLibraryStore((s) => s.loadedContents);
  const selected = useLibraryStore((s) => s.selectedItem);
  // The entry filter reads the query, scope and type; re-render on any of them.
  useLibraryStore((s) => s.searchQuery + "|" + s.searchScope + "|" + s.fileTypeFilter);
  const scrollRef = useRef<HTMLDivElement>(null);

  const rows = useMemo(() => {
    const out: Row[] = [];
    const st = libraryStore.getState();
    for (const blo of files) {
      out.push({ kind: "blo", blo });
      if (!expanded.has(blo.path)) continue;
      if (!contents.has(blo.path)) out.push({ kind: "loading", blo });
      else for (const entry of st.getFilteredEntries(blo.path)) out.push({ kind: "entry", blo, entry });
    }
    return out;
  }, [files, expanded, contents]);

  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_PX,
    overscan: 12,
  });

  // The scroll offset survives the view being left and shown again.
  useEffect(() => {
    const el = scrollRef.current;
    if (el) el.scrollTop = libraryStore.getState().scrollPosition;
  }, []);

  return (
    <div
      ref={scrollRef}
      className="min-h-0 flex-1 overflow-auto"
      data-testid="library-tree"
      onScroll={(e) => {
        const top = e.currentTarget.scrollTop;
        if (Math.abs(top - libraryStore.getState().scrollPosition) > 50) libraryStore.getState().setScrollPosition(top);
      }}
    >
      <div style={{ height: virtualizer.getTotalSize(), position: "relative" }}>
        {virtualizer.getVirtualItems().map((v) => {
          const row = rows[v.index];
          const style = { position: "absolute" as const, top: 0, left: 0, right: 0, height: ROW_PX, transform: `translateY(${v.start}px)` };
          if (row.kind === "blo") {
            const open = expanded.has(row.blo.path);
            return (
              <button
                key={v.key}
                type="button"
                style={style}
                data-blo={row.blo.name}
                className="flex w-full items-center gap-2 px-2 text-left text-sm hover:bg-cyan-900/30"
                onClick={() => libraryStore.getState().toggleExpanded(row.blo.path)}
              >
                <span className="w-3 text-gray-500">{open ? "▾" : "▸"}</span>
                <span className="truncate font-semibold text-cyan-200">{row.blo.name}</span>
                <span className="ml-auto text-xs text-gray-500">{row.blo.entry_count}</span>
              </button>
            );
          }
          if (row.kind === "loading") {
            return (
              <div key={v.key} style={style} className="pl-8 text-xs text-gray-500">
                Loading...
              </div>
            );
          }
          const isSelected = selected.bloPath === row.blo.path && selected.entryName === row.entry.name;
          return (
            <div
              key={v.key}
              style={style}
              data-entry={row.entry.name}
              className={`group flex items-center gap-2 pr-2 pl-8 text-sm ${isSelected ? "bg-fuchsia-900/40" : "hover:bg-cyan-900/20"}`}
            >
              <button
                type="button"
                className="flex min-w-0 flex-1 items-center gap-2 text-left"
                onClick={() => libraryStore.getState().selectItem(row.blo.path, row.entry.name)}
              >
                <span>{icon(row.entry)}</span>
                <span className="truncate">{row.entry.name}</span>
              </button>
              <button
                type="button"
                title="Add to export queue"
                className="text-xs text-gray-500 opacity-0 group-hover:opacity-100 hover:text-cyan-300"
                onClick={() => libraryStore.getState().addToExportQueue({ bloPath: row.blo.path, entryName: row.entry.name })}
              >
                +
              </button>
            </div>
          );
        })}
      </div>
    </div>
  );
}
