// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { recordCanvas } from "./paletteDraw";

/** A recorder that hands over the given chunks when it stops. */
function fakeRecorder(chunks: Blob[]) {
  return class {
    state = "inactive";
    ondataavailable: ((e: { data: Blob }) => void) | null = null;
    onstop: (() => void) | null = null;
    onerror: (() => void) | null = null;
    start() {
      this.state = "recording";
    }
    stop() {
      this.state = "inactive";
      for (const data of chunks) this.ondataavailable?.({ data });
      this.onstop?.();
    }
  };
}

const canvas = { captureStream: () => ({ getTracks: () => [] }) } as unknown as HTMLCanvasElement;

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("recording the stage", () => {
  it("answers the recorded bytes", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("MediaRecorder", fakeRecorder([new Blob([new Uint8Array([1, 2, 3])])]));
    const done = recordCanvas(canvas, 6000, "video/webm");
    await vi.advanceTimersByTimeAsync(6000);
    expect([...(await done).bytes]).toEqual([1, 2, 3]);
  });

  it("refuses a recording without a single frame instead of saving an empty file", async () => {
    vi.useFakeTimers();
    vi.stubGlobal("MediaRecorder", fakeRecorder([new Blob([])]));
    const done = recordCanvas(canvas, 6000, "video/webm");
    const refused = expect(done).rejects.toThrow("the recording captured no frames");
    await vi.advanceTimersByTimeAsync(6000);
    await refused;
  });
});
