// "Sprite Browser": a floating window for picking a graphic's archive and sprite. It lists the
// indexed archives as tiles, then a chosen archive's sprites with thumbnails; a pick hands the
// archive name and sprite name to the caller.
import { useEffect, useMemo, useRef, useState } from "react";
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import { archiveSpriteNames, spriteArchives, spriteOf, type SpriteArchive } from "../services/archiveSprites";
import { useMapViewerStore } from "../services/mapViewerStore";
import {
  ARCHIVE_TILE,
  draggedBrowser,
  resizedBrowser,
  searchNames,
  SPRITE_BROWSER_POS_KEY,
  SPRITE_BROWSER_SIZE_KEY,
  storedBrowserPosition,
  storedBrowserSize,
  type Point,
  type Size,
} from "./spriteBrowserRules";

const thumbnails = new Map<string, string>();

function firstFrameUrl(sprite: ZpkSprite): string | null {
  if (sprite.frames.length === 0) return null;
  const image = ZPKParser.renderFrameToImageData(sprite, 0);
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  const ctx = canvas.getContext("2d");
  if (!ctx) return null;
  ctx.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
  return canvas.toDataURL("image/png");
}

/** The first frame of a sprite as a PNG data URL, loaded once it scrolls into view. */
function Thumbnail({ bloPath, entry, size }: { bloPath: string; entry: string; size: number }) {
  const key = `${bloPath}::${entry.toLowerCase()}`;
  const [url, setUrl] = useState(thumbnails.get(key) ?? null);
  const ref = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (url || !ref.current) return;
    let live = true;
    const load = () =>
      void spriteOf(bloPath, entry).then((sprite) => {
        const made = sprite ? firstFrameUrl(sprite) : null;
        if (made) thumbnails.set(key, made);
        if (live && made) setUrl(made);
      });
    if (typeof IntersectionObserver === "undefined") {
      load();
      return () => void (live = false);
    }
    const seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) {
        seen.disconnect();
        load();
      }
    });
    seen.observe(ref.current);
    return () => {
      live = false;
      seen.disconnect();
    };
  }, [bloPath, entry, key, url]);
  return (
    <span ref={ref} className="flex shrink-0 items-center justify-center bg-black/40" style={{ width: size, height: size }}>
      {url && <img alt="" src={url} className="max-h-full max-w-full" style={{ imageRendering: "pixelated" }} />}
    </span>
  );
}

export interface SpriteBrowserProps {
  /** The current graphic's archive name and sprite, opened and centred on start. */
  blobName?: string;
  blobId?: string;
  onPick(blobName: string, blobId: string): void;
  onClose(): void;
}

const storage = () => (typeof localStorage === "undefined" ? null : localStorage);
const pageSize = (): Size => ({ width: window.innerWidth, height: window.innerHeight });

export function SpriteBrowser({ blobName, blobId, onPick, onClose }: SpriteBrowserProps) {
  const index = useMapViewerStore((s) => s.zpkIndex);
  const archives = useMemo(() => spriteArchives(index), [index]);
  const [archive, setArchive] = useState<SpriteArchive | null>(null);
  const [search, setSearch] = useState("");
  const [pos, setPos] = useState<Point>(() => storedBrowserPosition(storage()));
  const [size, setSize] = useState<Size>(() => storedBrowserSize(storage()));
  const opened = useRef(false);
  const listRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (opened.current || !blobName || archives.length === 0) return;
    opened.current = true;
    const start = archives.find((a) => a.name.toLowerCase() === blobName.toLowerCase().replace(/\.blo$/, ""));
    if (!start) return;
    setArchive(start);
    const timer = setTimeout(() => {
      const row = blobId ? listRef.current?.querySelector(`[data-sprite="${CSS.escape(blobId.toLowerCase().replace(/\.zpk$/, ""))}"]`) : null;
      row?.scrollIntoView({ block: "center" });
    }, 100);
    return () => clearTimeout(timer);
  }, [archives, blobName, blobId]);

  const sprites = useMemo(() => (archive ? archiveSpriteNames(index, archive.bloPath) : []), [index, archive]);
  const choose = (next: SpriteArchive | null) => {
    setArchive(next);
    setSearch("");
  };

  const drag = (e: React.PointerEvent, kind: "move" | "resize") => {
    if (e.button !== 0 || (kind === "move" && (e.target as HTMLElement).closest("button,input"))) return;
    e.preventDefault();
    const start = { x: e.clientX, y: e.clientY, pos, size };
    let last = { pos, size };
    const move = (ev: PointerEvent) => {
      const dx = ev.clientX - start.x;
      const dy = ev.clientY - start.y;
      last =
        kind === "move"
          ? { pos: draggedBrowser({ x: start.pos.x + dx, y: start.pos.y + dy }, start.size, pageSize()), size: start.size }
          : { pos: start.pos, size: resizedBrowser({ width: start.size.width + dx, height: start.size.height + dy }) };
      setPos(last.pos);
      setSize(last.size);
    };
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      storage()?.setItem(SPRITE_BROWSER_POS_KEY, JSON.stringify(last.pos));
      storage()?.setItem(SPRITE_BROWSER_SIZE_KEY, JSON.stringify(last.size));
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  const shownArchives = searchNames(archives, archive ? "" : search, (a) => a.name);
  const shownSprites = searchNames(sprites, archive ? search : "", (s) => s);
  return (
    <div
      data-ui-panel
      data-testid="sprite-browser"
      className="fixed z-50 flex flex-col rounded border border-cyan-800 bg-gray-950/95 text-xs text-gray-100 shadow-lg"
      style={{ left: pos.x, top: pos.y, width: size.width, height: size.height }}
      onMouseDown={(e) => e.stopPropagation()}
      onKeyDown={(e) => e.stopPropagation()}
    >
      <div className="flex cursor-move select-none items-center gap-2 border-b border-gray-700 px-2 py-1" onPointerDown={(e) => drag(e, "move")}>
        <span className="font-bold text-cyan-300">Sprite Browser</span>
        {archive && (
          <button className="btn-neon text-xs" onClick={() => choose(null)}>
            Back to BLO list
          </button>
        )}
        <span className="truncate text-gray-400">{archive?.name}</span>
        <button className="ml-auto px-1 text-gray-400 hover:text-white" title="Close" onClick={onClose}>
          ✕
        </button>
      </div>
      <input
        className="input-neon m-1"
        placeholder={archive ? "Search sprites..." : "Search BLOs..."}
        value={search}
        onChange={(e) => setSearch(e.target.value)}
      />
      <div ref={listRef} className="min-h-0 flex-1 overflow-auto p-1">
        {archives.length === 0 && <p className="text-gray-500">No archive index yet: set the zone's server folder or the BLO folder.</p>}
        {!archive && (
          <div className="flex flex-wrap gap-1">
            {shownArchives.map((a) => (
              <button
                key={a.bloPath}
                className="flex flex-col items-center border border-gray-800 hover:border-cyan-500"
                style={{ width: ARCHIVE_TILE + 16 }}
                title={`${a.name}: ${a.spriteCount} sprites`}
                onClick={() => choose(a)}
              >
                <Thumbnail bloPath={a.bloPath} entry={archiveSpriteNames(index, a.bloPath)[0] ?? ""} size={ARCHIVE_TILE} />
                <span className="w-full truncate">{a.name}</span>
              </button>
            ))}
          </div>
        )}
        {archive &&
          shownSprites.map((name) => (
            <button
              key={name}
              data-sprite={name.toLowerCase()}
              className={`flex w-full items-center gap-2 px-1 text-left hover:bg-cyan-950 ${
                name.toLowerCase() === blobId?.toLowerCase().replace(/\.zpk$/, "") ? "bg-cyan-900/60" : ""
              }`}
              onClick={() => onPick(archive.name, name)}
            >
              <Thumbnail bloPath={archive.bloPath} entry={name} size={32} />
              <span className="truncate">{name}</span>
            </button>
          ))}
      </div>
      <div className="absolute bottom-0 right-0 h-3 w-3 cursor-se-resize" title="Resize" onPointerDown={(e) => drag(e, "resize")} />
    </div>
  );
}
