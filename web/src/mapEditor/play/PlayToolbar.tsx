// The toolbar's play-mode parts: the mode switch, the overlay markers, health and energy bars,
// frames per second, and the speaker button with its volume slider.
import { getGameAudio } from "../../services/gameAudio";
import { mapEditorStore, useMapEditorStore } from "../mapEditorStore";
import { energyBarColor, fpsColor, healthBarColor } from "./hudSettings";
import { DEFAULT_GAME_VOLUME, playUiStore, usePlayUi } from "./playUiStore";
import { MAX_ENERGY, MAX_HEALTH } from "./playState";

export function setGameVolume(volume: number): void {
  playUiStore.getState().setVolume(volume);
  getGameAudio().setMasterVolume(playUiStore.getState().volume);
}

export function ModeSwitch() {
  const mode = useMapEditorStore((s) => s.mode);
  const play = mode === "play";
  return (
    <button
      type="button"
      className={`rounded px-2 py-1 ${play ? "bg-amber-700" : "bg-green-700"}`}
      title={play ? "Switch to Edit Mode" : "Switch to Play Mode"}
      onClick={() => mapEditorStore.getState().setMode(play ? "edit" : "play")}
    >
      {play ? "✏️ Edit" : "▶ Play"}
    </button>
  );
}

function Bar({ label, fraction, color, value }: { label: string; fraction: number; color: string; value: number }) {
  return (
    <span className="flex items-center gap-1" data-testid={`bar-${label}`}>
      {label}
      <span className="inline-block h-2 w-16 rounded bg-gray-700">
        <span className="block h-2 rounded" style={{ width: `${Math.max(0, Math.min(1, fraction)) * 100}%`, background: color }} />
      </span>
      {Math.round(value)}
    </span>
  );
}

export function VolumeControl() {
  const volume = usePlayUi((s) => s.volume);
  return (
    <span className="flex items-center gap-1">
      <button type="button" className="rounded bg-gray-700 px-1" title={volume > 0 ? "Mute" : "Unmute"} onClick={() => setGameVolume(volume > 0 ? 0 : DEFAULT_GAME_VOLUME)}>
        {volume > 0 ? "🔊" : "🔇"}
      </button>
      <input type="range" min={0} max={1} step={0.05} value={volume} title={`Volume: ${Math.round(volume * 100)}%`} onChange={(e) => setGameVolume(Number(e.target.value))} className="w-20" />
    </span>
  );
}

export function PlayStatus() {
  const physics = useMapEditorStore((s) => s.showPhysicsOverlay);
  const los = usePlayUi((s) => s.combatAwareness);
  const health = usePlayUi((s) => s.health);
  const energy = usePlayUi((s) => s.energy);
  const fps = usePlayUi((s) => s.fps);
  return (
    <span className="flex items-center gap-2 text-xs" data-testid="play-status">
      {physics && <span className="rounded bg-green-800 px-1">Physics</span>}
      {los && <span className="rounded bg-purple-800 px-1">LOS</span>}
      <Bar label="HP" fraction={health / MAX_HEALTH} color={healthBarColor(health)} value={health} />
      <Bar label="EN" fraction={energy / MAX_ENERGY} color={energyBarColor(energy)} value={energy} />
      <span style={{ color: fpsColor(fps) }}>{fps} FPS</span>
    </span>
  );
}
