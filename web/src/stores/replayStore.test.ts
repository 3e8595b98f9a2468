import { expect, it } from "vitest";
import { useReplayStore } from "./replayStore";

it("the replay store starts idle at speed 1 and reset returns there", () => {
  const s = useReplayStore.getState();
  expect(s).toMatchObject({ isRecording: false, isPlaying: false, currentTick: 0, totalTicks: 0, playbackSpeed: 1, isPaused: false });
  s.setPlaying(true);
  s.setTotalTicks(300);
  s.setCurrentTick(12);
  s.setPlaybackSpeed(2);
  s.setPaused(true);
  s.setRecording(true);
  expect(useReplayStore.getState()).toMatchObject({ isRecording: true, isPlaying: true, currentTick: 12, totalTicks: 300, playbackSpeed: 2, isPaused: true });
  useReplayStore.getState().reset();
  expect(useReplayStore.getState()).toMatchObject({ isRecording: false, isPlaying: false, currentTick: 0, totalTicks: 0, playbackSpeed: 1, isPaused: false });
});
