// Work that must never hold up typing waits for an idle moment of the page. Web views without
// requestIdleCallback get a timer instead, so the wait still ends by the deadline.

type IdleHost = {
  requestIdleCallback?: (cb: () => void, opts?: { timeout: number }) => number;
  setTimeout: (cb: () => void, ms: number) => unknown;
};

/** Resolves at the next idle moment, at the latest after `timeoutMs`. */
export function whenIdle(timeoutMs: number, host: IdleHost = globalThis as unknown as IdleHost): Promise<void> {
  return new Promise((resolve) => {
    if (typeof host.requestIdleCallback === "function") {
      host.requestIdleCallback(() => resolve(), { timeout: timeoutMs });
    } else {
      host.setTimeout(() => resolve(), Math.min(timeoutMs, 16));
    }
  });
}
