// The sounds a frame's explosions and bounces make: each item's explosion or bounce sound at the event's
// place, heard from the camera, one play per sound at the loudest volume.
import type { ProjectileEvent } from "./projectiles";
import { attenuate, hearingRadius, mergePlays } from "./soundAttenuation";
import type { Listener, SoundPlay } from "./world/mapSounds";
import type { SoundRef } from "./world/mapObjects";

/** World sounds play at half the attenuated volume. */
const WORLD_GAIN = 0.5;

function soundOf(item: Record<string, unknown> | undefined, key: "explosionSound" | "bounceSound"): SoundRef | null {
  const s = item?.[key] as Partial<SoundRef> | undefined;
  return s && typeof s.blobName === "string" && s.blobName !== "" && typeof s.blobId === "string" && s.blobId !== ""
    ? { blobName: s.blobName, blobId: s.blobId }
    : null;
}

export function combatSoundPlays(events: readonly ProjectileEvent[], item: (id: number) => Record<string, unknown> | undefined, at: Listener): SoundPlay[] {
  const radius = hearingRadius(at.viewW, at.zoom);
  const plays: SoundPlay[] = [];
  for (const e of events) {
    if (e.type !== "explode" && e.type !== "bounce") continue;
    const ev = e as { x: number; y: number; itemId: number };
    const sound = soundOf(item(ev.itemId), e.type === "explode" ? "explosionSound" : "bounceSound");
    if (!sound) continue;
    const h = attenuate(ev.x - at.x, ev.y - at.y, radius);
    if (h) plays.push({ name: `${sound.blobName}|${sound.blobId}`, sound, volume: h.volume * WORLD_GAIN, pan: h.pan });
  }
  return mergePlays(plays);
}
