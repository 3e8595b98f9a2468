// A hand-cranked clock for worker tests: timers fire only when the test advances time.
import type { WorkerTimers } from "../workerRuntime";

interface Pending {
  id: number;
  at: number;
  every: number | null;
  run: () => void;
}

export function manualTimers() {
  let now = 0;
  let nextId = 1;
  let pending: Pending[] = [];
  const schedule = (run: () => void, ms: number, every: number | null) => {
    const id = nextId++;
    pending.push({ id, at: now + Math.max(0, ms), every, run });
    return id;
  };
  const cancel = (handle: unknown) => {
    pending = pending.filter((p) => p.id !== handle);
  };
  const timers: WorkerTimers = {
    setTimeout: (run, ms) => schedule(run, ms, null),
    clearTimeout: cancel,
    setInterval: (run, ms) => schedule(run, ms, Math.max(1, ms)),
    clearInterval: cancel,
    now: () => now,
  };
  const advance = (ms: number) => {
    const end = now + ms;
    for (;;) {
      const due = pending.filter((p) => p.at <= end).sort((a, b) => a.at - b.at || a.id - b.id)[0];
      if (!due) break;
      now = due.at;
      if (due.every === null) cancel(due.id);
      else due.at += due.every;
      due.run();
    }
    now = end;
  };
  return { timers, advance, pendingCount: () => pending.length };
}
