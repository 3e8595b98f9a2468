// The player's banner library: saved banners, the active one and a banner offered by another
// player. Persisted as {state, version 2} under "morvask-banner-storage"; version 1 entries
// get width 18 × scale and height 12 × scale. When the library no longer fits in local
// storage the oldest banners are evicted and named in `lastEvicted` for the editor to show.
import { createStore } from "zustand/vanilla";
import { isRecord, readStored, writeStored } from "./persisted";

export const BANNER_STORAGE_KEY = "morvask-banner-storage";
const VERSION = 2;

export interface Banner {
  id: string;
  name: string;
  /** Rows of "#RRGGBB" cells or null (transparent). */
  pixels: (string | null)[][];
  width: number;
  height: number;
  scale: number;
  createdAt: number;
  updatedAt: number;
}

export interface BannerState {
  savedBanners: Banner[];
  activeBannerId: string | null;
  pendingBanner: Banner | null;
  /** Names of the banners dropped by the last save to make room. */
  lastEvicted: string[];
}

export interface BannerActions {
  saveBanner(name: string, pixels: Banner["pixels"], width?: number, height?: number, scale?: number): string;
  updateBanner(id: string, changes: Partial<Pick<Banner, "name" | "pixels" | "width" | "height" | "scale">>): void;
  deleteBanner(id: string): void;
  renameBanner(id: string, name: string): void;
  setActiveBanner(id: string | null): void;
  getBanner(id: string): Banner | null;
  getActiveBanner(): Banner | null;
  setPendingBanner(banner: Banner | null): void;
}

function readLibrary(): Pick<BannerState, "savedBanners" | "activeBannerId"> {
  const stored = readStored(BANNER_STORAGE_KEY);
  if (!isRecord(stored) || !isRecord(stored.state)) return { savedBanners: [], activeBannerId: null };
  const oldForm = stored.version === 1;
  const list = Array.isArray(stored.state.savedBanners) ? stored.state.savedBanners : [];
  const savedBanners = list.filter((b): b is Banner => isRecord(b) && typeof b.id === "string" && Array.isArray(b.pixels)).map((b) => {
    const scale = typeof b.scale === "number" && b.scale > 0 ? b.scale : 1;
    return oldForm ? { ...b, scale, width: 18 * scale, height: 12 * scale } : { ...b, scale, width: b.width || 18, height: b.height || 12 };
  });
  const active = stored.state.activeBannerId;
  return { savedBanners, activeBannerId: typeof active === "string" && savedBanners.some((b) => b.id === active) ? active : null };
}

const randomPart = () => Array.from({ length: 9 }, () => Math.floor(Math.random() * 36).toString(36)).join("");

export function createBannerStore(now: () => number = Date.now, write: (key: string, value: unknown) => boolean = writeStored) {
  return createStore<BannerState & BannerActions>()((set, get) => {
    /** Writes the library; when it does not fit, drops the oldest banners one at a time until it does. */
    const persist = (savedBanners: Banner[], activeBannerId: string | null, keepId: string | null) => {
      let list = savedBanners;
      const evicted: string[] = [];
      while (!write(BANNER_STORAGE_KEY, { state: { savedBanners: list, activeBannerId }, version: VERSION })) {
        const candidates = list.filter((b) => b.id !== keepId);
        if (candidates.length === 0) break;
        const oldest = candidates.reduce((a, b) => (b.updatedAt < a.updatedAt ? b : a));
        evicted.push(oldest.name);
        list = list.filter((b) => b !== oldest);
        if (activeBannerId === oldest.id) activeBannerId = null;
      }
      if (evicted.length > 0) console.warn(`[BannerStore] Evicted ${evicted.length} oldest banner(s) to free localStorage quota`);
      set({ savedBanners: list, activeBannerId, lastEvicted: evicted });
    };
    const edit = (id: string, changes: Partial<Banner>) =>
      persist(get().savedBanners.map((b) => (b.id === id ? { ...b, ...changes, updatedAt: now() } : b)), get().activeBannerId, id);
    return {
      ...readLibrary(),
      pendingBanner: null,
      lastEvicted: [],
      saveBanner: (name, pixels, width = 18, height = 12, scale = 1) => {
        const t = now();
        const id = `banner_${t}_${randomPart()}`;
        persist([...get().savedBanners, { id, name, pixels, width, height, scale, createdAt: t, updatedAt: t }], get().activeBannerId, id);
        return id;
      },
      updateBanner: (id, changes) => edit(id, changes),
      renameBanner: (id, name) => edit(id, { name }),
      deleteBanner: (id) => {
        const active = get().activeBannerId === id ? null : get().activeBannerId;
        persist(get().savedBanners.filter((b) => b.id !== id), active, null);
      },
      setActiveBanner: (id) => persist(get().savedBanners, id !== null && get().savedBanners.some((b) => b.id === id) ? id : null, null),
      getBanner: (id) => get().savedBanners.find((b) => b.id === id) ?? null,
      getActiveBanner: () => get().getBanner(get().activeBannerId ?? ""),
      setPendingBanner: (banner) => set({ pendingBanner: banner }),
    };
  });
}
