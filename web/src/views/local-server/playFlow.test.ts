import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ServerStatus } from "../../stores/localServerStore";
import { createTwoClickConfirm, runPendingPlayTest, runPlay, type PlayClient, type PlayFlowDeps } from "./playFlow";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** A page around the flow: a server whose start settles when the test says, and a log of steps. */
function page(options: { status?: ServerStatus; zoneAnswers?: boolean; startEndsIn?: ServerStatus | null } = {}) {
  const steps: string[] = [];
  let status: ServerStatus = options.status ?? "stopped";
  const listeners = new Set<(s: ServerStatus) => void>();
  let inZone = false;
  const setStatus = (s: ServerStatus) => {
    status = s;
    listeners.forEach((l) => l(s));
  };
  const deps: PlayFlowDeps = {
    serverStatus: () => status,
    onServerStatus: (l) => (listeners.add(l), () => listeners.delete(l)),
    startServer: async () => {
      steps.push("start");
      setStatus("starting");
      // null: the start command answers while the server still reports "starting"
      if (options.startEndsIn !== null) setStatus(options.startEndsIn ?? "running");
    },
    waitForZoneReady: async (addr) => (steps.push(`zone ${addr}`), options.zoneAnswers ?? true),
    launchOldClient: async () => void steps.push("old client"),
    setAutoJoinAddr: (addr) => void steps.push(`auto-join ${addr}`),
    openPlayground: () => void steps.push("playground"),
    inZone: () => inZone,
    addBots: async () => void steps.push("bots"),
    setBusy: (text) => void steps.push(`busy ${text}`),
  };
  return { deps, steps, setStatus, enterZone: () => (inZone = true), listeners };
}

async function play(p: ReturnType<typeof page>, client: PlayClient) {
  let done = false;
  const run = runPlay(p.deps, client, "127.0.0.1:43213").then(() => (done = true));
  return { run, done: () => done };
}

describe("play flow", () => {
  it("this app: starts the server, waits for the zone, hands the address to the launcher, waits for the entry, adds bots", async () => {
    const p = page();
    const { run, done } = await play(p, "app");
    await vi.advanceTimersByTimeAsync(1499);
    expect(done()).toBe(false);
    p.enterZone();
    await vi.advanceTimersByTimeAsync(1);
    await run;
    expect(p.steps).toEqual([
      "busy Starting the server…",
      "start",
      "busy Waiting for the zone…",
      "zone 127.0.0.1:43213",
      "auto-join 127.0.0.1:43213",
      "playground",
      "busy Adding bots…",
      "bots",
      "busy null",
    ]);
  });

  it("this app: a client that never enters is given up on after 30000 ms, then the bots come anyway", async () => {
    const p = page({ status: "running" });
    const { run, done } = await play(p, "app");
    await vi.advanceTimersByTimeAsync(29999);
    expect(done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await run;
    expect(p.steps.slice(-3)).toEqual(["busy Adding bots…", "bots", "busy null"]);
    expect(p.steps).not.toContain("start");
  });

  it("the old client: opens it and gives it 4000 ms before the bots", async () => {
    const p = page({ status: "running" });
    const { run, done } = await play(p, "legacy");
    await vi.advanceTimersByTimeAsync(3999);
    expect(p.steps.at(-1)).toBe("old client");
    expect(done()).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await run;
    expect(p.steps).toEqual(["busy Waiting for the zone…", "zone 127.0.0.1:43213", "busy Opening the old client…", "old client", "busy Adding bots…", "bots", "busy null"]);
  });

  it("bots only: no client, no view switch", async () => {
    const p = page({ status: "running" });
    await (await play(p, "none")).run;
    expect(p.steps).toEqual(["busy Waiting for the zone…", "zone 127.0.0.1:43213", "busy Adding bots…", "bots", "busy null"]);
  });

  it("waits up to 60000 ms while the server is starting, and goes on when it runs", async () => {
    const p = page({ startEndsIn: null });
    const { run, done } = await play(p, "none");
    await vi.advanceTimersByTimeAsync(59000);
    expect(done()).toBe(false);
    p.setStatus("running");
    await run;
    expect(p.steps).toContain("bots");
    expect(p.listeners.size).toBe(0);
  });

  it("a server still starting after 60000 ms, or a failed start, ends the flow: no zone wait, no view switch, no bots", async () => {
    const slow = page({ startEndsIn: null });
    const { run } = await play(slow, "app");
    await vi.advanceTimersByTimeAsync(60000);
    await run;
    expect(slow.steps).toEqual(["busy Starting the server…", "start", "busy null"]);

    const failed = page({ startEndsIn: "error" });
    await (await play(failed, "app")).run;
    expect(failed.steps).toEqual(["busy Starting the server…", "start", "busy null"]);
  });

  it("does not start a second server while one is starting", async () => {
    const p = page({ status: "starting" });
    const { run } = await play(p, "none");
    p.setStatus("running");
    await run;
    expect(p.steps).not.toContain("start");
  });

  it("a zone that never answers clears the busy text and adds no bots", async () => {
    const p = page({ status: "running", zoneAnswers: false });
    await (await play(p, "app")).run;
    expect(p.steps).toEqual(["busy Waiting for the zone…", "zone 127.0.0.1:43213", "busy null"]);
  });

  it("clears the busy text when a step throws", async () => {
    const p = page({ status: "running" });
    p.deps.addBots = () => Promise.reject(new Error("emit failed"));
    await expect((await play(p, "none")).run).rejects.toThrow("emit failed");
    expect(p.steps.at(-1)).toBe("busy null");
  });
});

describe("two-click reset", () => {
  it("one click left for 4 s changes nothing; two within 4 s confirm", () => {
    const confirm = vi.fn();
    const armed: boolean[] = [];
    const reset = createTwoClickConfirm(4000, confirm, (a) => armed.push(a));
    reset.click();
    vi.advanceTimersByTime(4000);
    expect(armed).toEqual([true, false]);
    reset.click();
    expect(confirm).not.toHaveBeenCalled();

    vi.advanceTimersByTime(3999);
    reset.click();
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(armed).toEqual([true, false, true, false]);
    vi.advanceTimersByTime(10000);
    expect(armed).toHaveLength(4);
  });
});

describe("pending play-test request", () => {
  it("stays while setup is incomplete and runs once it completes", () => {
    let pending = true;
    let complete = false;
    const restart = vi.fn(async () => {});
    const request = { pending: () => pending, setupComplete: () => complete, clear: () => void (pending = false), restart };
    expect(runPendingPlayTest(request)).toBe(false);
    expect(pending).toBe(true);
    expect(restart).not.toHaveBeenCalled();

    complete = true;
    expect(runPendingPlayTest(request)).toBe(true);
    expect(pending).toBe(false);
    expect(restart).toHaveBeenCalledTimes(1);
    expect(runPendingPlayTest(request)).toBe(false);
  });
});
