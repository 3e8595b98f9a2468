import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scheduleChannelSync } from "./channelSync";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("chat channel sync after an arena entry", () => {
  it("waits for the zone, sends the list and sends it again 4000 ms later", async () => {
    let inZone = false;
    const send = vi.fn(async () => undefined);
    scheduleChannelSync({ setTimer: (fn, ms) => setTimeout(fn, ms), inZone: () => inZone, channels: () => ["a", "b"], send });
    await vi.advanceTimersByTimeAsync(2500);
    expect(send).not.toHaveBeenCalled();
    inZone = true;
    await vi.advanceTimersByTimeAsync(500);
    expect(send).toHaveBeenCalledWith("?chat a,b");
    await vi.advanceTimersByTimeAsync(4000);
    expect(send).toHaveBeenCalledTimes(2);
  });

  it("gives up after 20 checks and sends nothing without channels", async () => {
    const send = vi.fn(async () => undefined);
    scheduleChannelSync({ setTimer: (fn, ms) => setTimeout(fn, ms), inZone: () => false, channels: () => ["a"], send });
    scheduleChannelSync({ setTimer: (fn, ms) => setTimeout(fn, ms), inZone: () => true, channels: () => [], send });
    await vi.advanceTimersByTimeAsync(60000);
    expect(send).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
  });
});
