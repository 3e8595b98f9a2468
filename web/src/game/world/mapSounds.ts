// The sounds a frame's map events make: door, switch and area sounds at their objects, heard from the camera.
import { attenuate, hearingRadius, mergePlays } from "../soundAttenuation";
import type { MapEvent, MapObjectSystem, SoundRef } from "./mapObjects";

export interface SoundPlay { name: string; sound: SoundRef; volume: number; pan: number }
export interface Listener { x: number; y: number; viewW: number; zoom: number }

/** World sounds play at half the attenuated volume. */
const WORLD_GAIN = 0.5;

export function mapSoundPlays(events: readonly MapEvent[], sys: MapObjectSystem, at: Listener): SoundPlay[] {
  const radius = hearingRadius(at.viewW, at.zoom);
  const plays: SoundPlay[] = [];
  const add = (sound: SoundRef | null | undefined, x: number, y: number, gain = 1) => {
    if (!sound) return;
    const h = attenuate(x - at.x, y - at.y, radius);
    if (h) plays.push({ name: `${sound.blobName}|${sound.blobId}`, sound, volume: h.volume * WORLD_GAIN * gain, pan: h.pan });
  };
  for (const e of events) {
    if (e.type === "door_open" || e.type === "door_close") {
      const d = sys.doors.find((x) => x.id === e.doorId);
      if (d) add(e.type === "door_open" ? d.openSound : d.closeSound, d.area.x, d.area.y);
    } else if (e.type === "switch_toggle") {
      const s = sys.switches.find((x) => x.id === e.switchId);
      if (s) add(s.sound, s.area.x, s.area.y);
    } else if (e.type === "sound_play") {
      const s = sys.sounds.find((x) => x.id === e.soundId);
      if (s) add(s.sound, s.area.x, s.area.y, e.volume);
    }
  }
  return mergePlays(plays);
}
