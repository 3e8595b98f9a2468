// The playground's bar over the game: exit, zone name, volume, aim mode, rotate time, offline
// game speed, the spectator switch and the key-binding editor.
import { fileNameOf } from "./zoneFiles";

export interface PlaygroundBarProps {
  hidden: boolean;
  cfgPath: string | null;
  volume: number;
  onVolume(value: string): void;
  aimMode: string;
  onToggleAim(): void;
  rotateTime: number;
  onRotateTime(ms: number): void;
  /** Online the server sets the pace: the speed is 1 and cannot be changed. */
  connected: boolean;
  offlineSpeed: number;
  onOfflineSpeed(speed: number): void;
  spectating: boolean;
  onSwitchPlay(): void;
  onExit(): void;
  onShowKeys(): void;
}

export function PlaygroundBar(p: PlaygroundBarProps) {
  return (
    <div className="absolute left-2 top-2 flex items-center gap-3 rounded bg-black/60 px-2 py-1 text-xs text-gray-100" style={p.hidden ? { display: "none" } : undefined} data-testid="playground-bar">
      <button type="button" onClick={p.onExit}>
        Exit Playground (ESC)
      </button>
      <span>{fileNameOf(p.cfgPath ?? "")}</span>
      <label className="flex items-center gap-1">
        Vol
        <input type="range" min={0} max={100} step={5} value={p.volume} onChange={(e) => p.onVolume(e.target.value)} />
      </label>
      <button type="button" onClick={p.onToggleAim}>
        Aim: {p.aimMode}
      </button>
      <label className="flex items-center gap-1" title="Rotate time (ms)">
        Rot
        <input type="range" min={0} max={1000} step={25} value={Math.min(p.rotateTime, 1000)} onChange={(e) => p.onRotateTime(Number(e.target.value))} />
      </label>
      <select
        aria-label="Game speed"
        className="bg-black/60"
        value={p.connected ? 1 : p.offlineSpeed}
        disabled={p.connected}
        onChange={(e) => p.onOfflineSpeed(Number(e.target.value))}
      >
        {[0.25, 0.5, 1, 2].map((v) => (
          <option key={v} value={v}>
            {v}x
          </option>
        ))}
      </select>
      <button type="button" data-testid="spectator-toggle" onClick={p.onSwitchPlay}>
        {p.spectating ? "Join game (F9)" : "Spectate (F9)"}
      </button>
      <button type="button" onClick={p.onShowKeys}>
        Keys
      </button>
    </div>
  );
}
