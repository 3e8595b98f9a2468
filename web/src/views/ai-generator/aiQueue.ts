// Batch processing of the generation queue with a parallel limit. An item is marked
// "processing" in the same step that takes it, so no item is ever sent (and billed) twice.

import { formatCost } from "./aiTables";
import type { AiGeneratorStoreApi, GeneratedImage, QueueItem } from "./aiGeneratorStore";

export interface QueueClock {
  now(): number;
  sleep(ms: number): Promise<void>;
}

export const realClock: QueueClock = {
  now: () => Date.now(),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
};

export interface QueueJobResult {
  image: GeneratedImage;
  cost: number;
}

export type QueueJob = (item: QueueItem, progress: (text: string) => void) => Promise<QueueJobResult>;

const processingCount = (store: AiGeneratorStoreApi) => store.getState().queue.filter((q) => q.status === "processing").length;

async function runOne(store: AiGeneratorStoreApi, item: QueueItem, job: QueueJob, clock: QueueClock): Promise<void> {
  const s = store.getState();
  try {
    const { image, cost } = await job(item, (text) => store.getState().updateQueueItem(item.id, { progress: text }));
    s.addGeneratedImage(image);
    s.addCost(cost, false);
    store.getState().updateQueueItem(item.id, {
      status: "completed",
      result: image,
      progress: `Complete! Cost: $${formatCost(cost)}`,
      completedAt: clock.now(),
    });
  } catch (err) {
    store.getState().updateQueueItem(item.id, {
      status: "failed",
      error: err instanceof Error ? err.message : String(err),
      completedAt: clock.now(),
    });
  }
}

/** Runs pending items until none is left (or processing is switched off), then waits for the running ones. */
export async function processQueue(store: AiGeneratorStoreApi, job: QueueJob, clock: QueueClock = realClock): Promise<void> {
  if (store.getState().isQueueProcessing) return;
  store.getState().setIsQueueProcessing(true);
  const running: Promise<void>[] = [];
  try {
    for (;;) {
      const limit = store.getState().maxParallelJobs;
      if (processingCount(store) >= limit) {
        await clock.sleep(500);
        continue;
      }
      const next = store.getState().isQueueProcessing ? store.getState().getNextPendingItem() : null;
      if (!next) {
        if (processingCount(store) > 0) {
          await clock.sleep(500);
          continue;
        }
        break;
      }
      store.getState().updateQueueItem(next.id, { status: "processing", startedAt: clock.now(), progress: "Starting..." });
      const taken = store.getState().queue.find((q) => q.id === next.id)!;
      const work = runOne(store, taken, job, clock);
      running.push(work);
      if (limit > 1) await clock.sleep(100);
      else await work;
    }
    await Promise.all(running);
  } finally {
    store.getState().setIsQueueProcessing(false);
  }
}

export function cancelPending(store: AiGeneratorStoreApi): void {
  const { queue } = store.getState();
  store.setState({ queue: queue.map((q) => (q.status === "pending" ? { ...q, status: "cancelled" } : q)) });
}

export function retryFailed(store: AiGeneratorStoreApi): void {
  const { queue } = store.getState();
  store.setState({
    queue: queue.map((q) => (q.status === "failed" ? { ...q, status: "pending", error: null, progress: "" } : q)),
  });
}

export function clearDone(store: AiGeneratorStoreApi): void {
  const { queue } = store.getState();
  store.setState({ queue: queue.filter((q) => q.status === "pending" || q.status === "processing") });
}
