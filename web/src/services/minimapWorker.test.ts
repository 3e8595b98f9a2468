import { describe, expect, it } from "vitest";
import { createMinimapGenerator, type MinimapWorkerLike } from "./minimapWorker";
import type { MinimapRequest } from "../workers/minimapCore";

function fakeWorker() {
  const sent: unknown[] = [];
  const w: MinimapWorkerLike & { sent: unknown[] } = { sent, onmessage: null, onerror: null, postMessage: (m) => void sent.push(m) };
  return w;
}
const req = { type: "generate" } as MinimapRequest;

describe("minimap worker client", () => {
  it("creates one worker and answers calls in turn; other answers and errors fail the call", async () => {
    const w = fakeWorker();
    let made = 0;
    const generate = createMinimapGenerator(() => (made++, w));
    const first = generate(req);
    const second = generate(req);
    const third = generate(req);
    const fourth = generate(req);
    const pixels = new Uint8ClampedArray(8);
    w.onmessage!({ data: { type: "result", pixels, width: 2, height: 1 } } as MessageEvent);
    w.onmessage!({ data: { type: "progress" } } as MessageEvent);
    w.onerror!({ message: "RangeError: bad", preventDefault() {} } as ErrorEvent);
    w.onerror!({ message: "", preventDefault() {} } as ErrorEvent);
    await expect(first).resolves.toEqual({ pixels, width: 2, height: 1 });
    await expect(second).rejects.toThrow("Unexpected worker response");
    await expect(third).rejects.toThrow("RangeError: bad");
    await expect(fourth).rejects.toThrow("Worker error");
    expect(made).toBe(1);
    expect(w.sent).toHaveLength(4);
  });
});
