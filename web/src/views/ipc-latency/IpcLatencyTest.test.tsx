import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls: string[] = [];
let heartbeat: (() => void) | null = null;
const unlisten = vi.fn();
const invoke = vi.fn(async (cmd: string) => {
  calls.push(`invoke ${cmd}`);
});
vi.mock("../../ipc/transport", () => ({
  invoke: (cmd: string) => invoke(cmd),
  listen: vi.fn(async (event: string, handler: () => void) => {
    calls.push(`listen ${event}`);
    heartbeat = handler;
    return unlisten;
  }),
}));
vi.mock("./DotsCanvas", () => ({ DotsCanvas: () => null }));

const { default: IpcLatencyTest } = await import("./IpcLatencyTest");

beforeEach(() => {
  calls.length = 0;
  heartbeat = null;
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("IPC latency test", () => {
  it("listens before it starts the heartbeat, logs a large gap, and stops listening when closed", async () => {
    const now = vi.spyOn(performance, "now");
    const view = render(<IpcLatencyTest />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(calls).toEqual(["listen ipc-heartbeat", "invoke start_ipc_heartbeat"]);

    for (const t of [1000, 1004, 1008, 1050]) {
      now.mockReturnValue(t);
      act(() => heartbeat!());
    }
    await act(async () => {
      await vi.advanceTimersByTimeAsync(100);
    });
    const row = view.container.querySelector('[data-measure="ipc"]') as HTMLElement;
    expect(row.dataset.max).toBe("42.0");
    expect(view.getByTestId("gap-log").textContent).toMatch(/native emit\/listen \(real IPC bridge\) gap=42\.0ms$/);

    act(() => view.getByText("Reset MAX counters").click());
    expect(view.getByTestId("gap-log").textContent).toBe("");
    view.unmount();
    expect(unlisten).toHaveBeenCalled();
  });

  it("logs a heartbeat that cannot start", async () => {
    invoke.mockRejectedValueOnce("Command start_ipc_heartbeat not found");
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<IpcLatencyTest />);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(logged).toHaveBeenCalledWith("[IpcLatencyTest] start_ipc_heartbeat failed:", "Command start_ipc_heartbeat not found");
  });
});
