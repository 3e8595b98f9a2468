// The replay state the playground shows: recording, playing, the current tick and the playback speed.
import { create } from "zustand";

export interface ReplayState {
  isRecording: boolean;
  isPlaying: boolean;
  currentTick: number;
  totalTicks: number;
  playbackSpeed: number;
  isPaused: boolean;
  setRecording(on: boolean): void;
  setPlaying(on: boolean): void;
  setCurrentTick(tick: number): void;
  setTotalTicks(ticks: number): void;
  setPlaybackSpeed(speed: number): void;
  setPaused(paused: boolean): void;
  reset(): void;
}

const IDLE = { isRecording: false, isPlaying: false, currentTick: 0, totalTicks: 0, playbackSpeed: 1, isPaused: false };

export const useReplayStore = create<ReplayState>()((set) => ({
  ...IDLE,
  setRecording: (isRecording) => set({ isRecording }),
  setPlaying: (isPlaying) => set({ isPlaying }),
  setCurrentTick: (currentTick) => set({ currentTick }),
  setTotalTicks: (totalTicks) => set({ totalTicks }),
  setPlaybackSpeed: (playbackSpeed) => set({ playbackSpeed }),
  setPaused: (isPaused) => set({ isPaused }),
  reset: () => set(IDLE),
}));
