// The load-stage marker: the last stage of a zone load survives a reload in local storage, and
// each mark logs its time since the previous mark and since the first.

export const LOAD_STAGE_KEY = "mvk_load_stage";

export interface LoadStageDeps {
  now(): number;
  storage(): Pick<Storage, "setItem" | "removeItem"> | null;
  log(text: string): void;
}

export function createLoadStage(deps: LoadStageDeps) {
  let first: number | null = null;
  let previous: number | null = null;
  const store = (fn: (s: Pick<Storage, "setItem" | "removeItem">) => void) => {
    try {
      const s = deps.storage();
      if (s) fn(s);
    } catch {
      // Storage refused: the marker is only a diagnostic.
    }
  };
  return {
    markLoadStage(text: string): void {
      const now = deps.now();
      first ??= now;
      const since = now - (previous ?? now);
      previous = now;
      store((s) => s.setItem(LOAD_STAGE_KEY, text));
      deps.log(`[LOAD-TIMING] +${Math.round(since)}ms (total ${Math.round(now - first)}ms) \u2014 ${text}`);
    },
    logLoadPhase(name: string, start: number): void {
      deps.log(`[LOAD-TIMING] phase "${name}": ${Math.round(deps.now() - start)}ms`);
    },
    clearLoadStage(): void {
      store((s) => s.removeItem(LOAD_STAGE_KEY));
      if (first !== null) deps.log(`[LOAD-TIMING] DONE \u2014 total ${Math.round(deps.now() - first)}ms (onReady)`);
      first = null;
      previous = null;
    },
  };
}

const pageLoadStage = createLoadStage({
  now: () => performance.now(),
  storage: () => (typeof localStorage === "undefined" ? null : localStorage),
  log: (t) => console.log(t),
});

export const markLoadStage = pageLoadStage.markLoadStage;
export const logLoadPhase = pageLoadStage.logLoadPhase;
export const clearLoadStage = pageLoadStage.clearLoadStage;
