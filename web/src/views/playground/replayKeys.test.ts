import { expect, it } from "vitest";
import { replayClock } from "./ReplayBar";
import { replayKeyAction } from "./usePlaygroundReplays";

it.each([
  [{ code: "F8", ctrlKey: false, shiftKey: false }, "toggleRecording"],
  [{ code: "F8", ctrlKey: true, shiftKey: false }, "save"],
  [{ code: "F8", ctrlKey: false, shiftKey: false, metaKey: true }, "save"],
  [{ code: "F8", ctrlKey: true, shiftKey: true }, "load"],
  [{ code: "F8", ctrlKey: false, shiftKey: true }, null],
  [{ code: "F8", ctrlKey: false, shiftKey: false, altKey: true }, null],
  [{ code: "F9", ctrlKey: false, shiftKey: false }, null],
])("replay key %o is %s", (key, action) => {
  expect(replayKeyAction(key)).toBe(action);
});

it("the playback bar's clock shows ticks as minutes and seconds", () => {
  expect([0, 59, 60, 3599, 3600, 36000].map(replayClock)).toEqual(["0:00", "0:00", "0:01", "0:59", "1:00", "10:00"]);
});
