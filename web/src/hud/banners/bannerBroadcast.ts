// Sends the active banner to the zone whenever it changes while the player is in an arena, and
// turns a banner another player sent into the pending banner the editor offers.
import type { Banner, BannerActions, BannerState } from "../../stores/bannerStore";
import { BANNER_HEIGHT, BANNER_WIDTH, decodeBanner, encodeBanner } from "./bannerCodec";

interface BannerStoreApi {
  getState(): BannerState & BannerActions;
  subscribe(fn: (state: BannerState & BannerActions, previous: BannerState & BannerActions) => void): () => void;
}

export interface BroadcastLink {
  inArena(): boolean;
  sendSetBanner(bytes: Uint8Array): Promise<void>;
  warn(text: string): void;
}

/** Sends the active banner now (when in an arena) and at every change of it; returns the stop. */
export function broadcastActiveBanner(store: BannerStoreApi, link: BroadcastLink): () => void {
  const send = (banner: Banner | null) => {
    if (!banner || !link.inArena()) return;
    link.sendSetBanner(encodeBanner(banner.pixels)).catch((err) => link.warn(`[Net] sendSetBanner failed: ${err instanceof Error ? err.message : String(err)}`));
  };
  send(store.getState().getActiveBanner());
  return store.subscribe((state, previous) => {
    const active = state.getActiveBanner();
    const before = previous.savedBanners.find((b) => b.id === previous.activeBannerId) ?? null;
    if (state.activeBannerId !== previous.activeBannerId || active !== before) send(active);
  });
}

/** A received banner as the pending banner (not saved until the player accepts it). */
export function receivedBanner(name: string, bytes: ArrayLike<number>, now: number): Banner {
  return { id: `received_${now}`, name, pixels: decodeBanner(bytes), width: BANNER_WIDTH, height: BANNER_HEIGHT, scale: 1, createdAt: now, updatedAt: now };
}
