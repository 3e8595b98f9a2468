// The page's side of the background-removal worker (see WorkerRequestClient).

import { WorkerRequestClient, type WorkerFactory } from "../../lib/workerClient";

export type { WorkerFactory, WorkerLike } from "../../lib/workerClient";

const defaultFactory: WorkerFactory = () =>
  new Worker(new URL("../../workers/clippingMagicWorker.ts", import.meta.url), { type: "module" }) as unknown as ReturnType<WorkerFactory>;

export class ClippingMagicClient extends WorkerRequestClient {
  constructor(factory: WorkerFactory = defaultFactory) {
    super(factory);
  }
}
