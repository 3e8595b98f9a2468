// The playback bar while a replay plays: time, a seek bar, play / pause, speed and exit.
import { useReplayStore } from "../../stores/replayStore";
import type { GameHandle } from "../../play/gameHandle";
import { REPLAY_TICK_RATE } from "../../play/replayRecord";

export const REPLAY_SPEEDS = [0.25, 0.5, 1, 2, 4] as const;

/** Ticks as minutes:seconds. */
export const replayClock = (ticks: number) => {
  const s = Math.max(0, Math.floor(ticks / REPLAY_TICK_RATE));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
};

export function ReplayBar({ game }: { game: () => GameHandle | null }) {
  const { isPlaying, currentTick, totalTicks, isPaused, playbackSpeed } = useReplayStore();
  if (!isPlaying) return null;
  const engine = () => game()?.getReplayPlaybackEngine() ?? null;
  const seek = (tick: number) => {
    const g = game();
    g?.getReplayPlaybackEngine()?.seek(tick, g.getPlaybackRefs());
  };
  const togglePlay = () => {
    const e = engine();
    if (!e) return;
    if (e.playing) e.pause();
    else {
      if (e.tick >= e.totalTicks - 1) seek(0);
      e.play();
    }
    useReplayStore.getState().setPaused(!e.playing);
  };
  const speed = (s: number) => {
    engine()?.setSpeed(s);
    useReplayStore.getState().setPlaybackSpeed(s);
  };
  return (
    <div data-testid="replay-bar" className="absolute bottom-4 left-1/2 z-40 flex -translate-x-1/2 items-center gap-2 rounded bg-black/70 px-3 py-1 text-xs text-white">
      <span className="font-bold text-red-400">REPLAY</span>
      <span data-testid="replay-time">{replayClock(currentTick)} / {replayClock(totalTicks)}</span>
      <input data-testid="replay-seek" type="range" min={0} max={Math.max(0, totalTicks - 1)} value={currentTick} onChange={(e) => seek(Number(e.target.value))} className="w-64" />
      <button type="button" data-testid="replay-play" className="btn-neon px-2" onClick={togglePlay}>{isPaused ? "▶" : "❚❚"}</button>
      {REPLAY_SPEEDS.map((s) => (
        <button key={s} type="button" className={`px-1 ${s === playbackSpeed ? "text-cyan-300" : "text-gray-400"}`} onClick={() => speed(s)}>{s}×</button>
      ))}
      <button type="button" data-testid="replay-exit" className="btn-neon-magenta px-2" onClick={() => game()?.stopPlayback()}>Exit</button>
    </div>
  );
}
