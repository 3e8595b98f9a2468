// The page's stall watch: long animation frames where the browser reports them, else long tasks;
// the report file goes to the temporary folder through the file commands.
import { tempDir } from "../ipc/plugins/path";
import { invoke } from "../ipc/transport";
import { createStallWatch, type StallEntry } from "./stallWatch";

const usedHeap = () => (performance as unknown as { memory?: { usedJSHeapSize?: number } }).memory?.usedJSHeapSize ?? 0;

interface LongFrameJson {
  duration?: number;
  startTime?: number;
  blockingDuration?: number;
  styleAndLayoutStart?: number;
  renderStart?: number;
  scripts?: { sourceFunctionName?: string; invoker?: string; sourceURL?: string; sourceCharPosition?: number; duration?: number }[];
}

/** The browser's long-frame or long-task record in the watch's terms. */
function stallEntryOf(e: LongFrameJson, kind: StallEntry["kind"]): StallEntry {
  return {
    kind,
    duration: e.duration ?? 0,
    startTime: e.startTime ?? 0,
    blockingDuration: e.blockingDuration,
    styleAndLayoutStart: e.styleAndLayoutStart,
    renderStart: e.renderStart,
    scripts: (e.scripts ?? []).map((s) => ({
      name: s.sourceFunctionName || s.invoker || "",
      sourceFile: s.sourceURL ?? "",
      charPosition: s.sourceCharPosition ?? -1,
      duration: s.duration ?? 0,
    })),
  };
}

function observe(fn: (entry: StallEntry) => void): void {
  if (typeof PerformanceObserver === "undefined") return;
  const supported = PerformanceObserver.supportedEntryTypes ?? [];
  const kind = supported.includes("long-animation-frame") ? "loaf" : supported.includes("longtask") ? "longtask" : null;
  if (!kind) return;
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) fn(stallEntryOf(e.toJSON() as LongFrameJson, kind));
  }).observe({ type: kind === "loaf" ? "long-animation-frame" : "longtask", buffered: false });
}

const bytesToBase64 = (text: string) => {
  const bytes = new TextEncoder().encode(text);
  let bin = "";
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
};

const watch = createStallWatch({
  wallClock: () => Date.now(),
  usedHeap,
  userAgent: () => (typeof navigator === "undefined" ? "" : navigator.userAgent),
  setInterval: (fn, ms) => void setInterval(fn, ms),
  observe,
  writeReport: async (text) => {
    const folder = (await tempDir()).replace(/[\\/]+$/, "");
    await invoke("write_file_base64", { path: `${folder}/morvask_stall_report.txt`, data: bytesToBase64(text) });
  },
  log: (t) => console.log(t),
  warn: (t) => console.warn(t),
});

export function armStallWatch(): void {
  watch.armStallWatch();
  Object.assign(globalThis, { __stallReport: watch.stallReport });
}

export const setStallPhase = watch.setStallPhase;
