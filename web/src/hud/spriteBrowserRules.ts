// The sprite browser window's place and size: kept on screen but for a margin, stored on release.
export const SPRITE_BROWSER_POS_KEY = "itm_sprite_palette_pos";
export const SPRITE_BROWSER_SIZE_KEY = "itm_sprite_palette_size";
export const SPRITE_BROWSER_DEFAULT_POS = { x: 40, y: 80 };
export const SPRITE_BROWSER_DEFAULT_SIZE = { width: 440, height: 420 };
export const SPRITE_BROWSER_MIN_SIZE = { width: 280, height: 240 };
/** At least this much of the window stays inside the page while dragging. */
const KEPT_VISIBLE = { x: 100, y: 50 };
export const ARCHIVE_TILE = 56;

export interface Point {
  x: number;
  y: number;
}
export interface Size {
  width: number;
  height: number;
}

function readJson(storage: Pick<Storage, "getItem"> | null, key: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(storage?.getItem(key) ?? "null");
    return value && typeof value === "object" ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function storedBrowserPosition(storage: Pick<Storage, "getItem"> | null): Point {
  const v = readJson(storage, SPRITE_BROWSER_POS_KEY);
  return v && finite(v.x) && finite(v.y) ? { x: v.x, y: v.y } : { ...SPRITE_BROWSER_DEFAULT_POS };
}

export function storedBrowserSize(storage: Pick<Storage, "getItem"> | null): Size {
  const v = readJson(storage, SPRITE_BROWSER_SIZE_KEY);
  return v && finite(v.width) && finite(v.height) ? resizedBrowser(v as unknown as Size) : { ...SPRITE_BROWSER_DEFAULT_SIZE };
}

/** A dragged position, kept so that 100 by 50 pixels of the window stay in the page (header never above it). */
export function draggedBrowser(pos: Point, size: Size, page: Size): Point {
  return {
    x: Math.min(Math.max(pos.x, KEPT_VISIBLE.x - size.width), page.width - KEPT_VISIBLE.x),
    y: Math.min(Math.max(pos.y, 0), page.height - KEPT_VISIBLE.y),
  };
}

export const resizedBrowser = (size: Size): Size => ({
  width: Math.max(SPRITE_BROWSER_MIN_SIZE.width, Math.round(size.width)),
  height: Math.max(SPRITE_BROWSER_MIN_SIZE.height, Math.round(size.height)),
});

/** Names containing the search text, ignoring case. */
export const searchNames = <T>(items: readonly T[], term: string, nameOf: (t: T) => string) => {
  const t = term.trim().toLowerCase();
  return t === "" ? [...items] : items.filter((i) => nameOf(i).toLowerCase().includes(t));
};
