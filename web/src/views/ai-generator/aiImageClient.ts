// The generator's image preparation and background removal, run in the AI image worker so the
// page stays responsive; the worker starts on the first request.

import { WorkerRequestClient, type WorkerFactory } from "../../lib/workerClient";
import type { AiPixelOps, Rgba } from "../../workers/aiImageOps";

const factory: WorkerFactory = () =>
  new Worker(new URL("../../workers/aiImageWorker.ts", import.meta.url), { type: "module" }) as unknown as ReturnType<WorkerFactory>;

export function workerPixelOps(make: WorkerFactory = factory): AiPixelOps {
  const client = new WorkerRequestClient(make);
  // A decoded image's buffer belongs to the caller alone, so it moves to the worker instead of being copied.
  const send = <T>(type: string, image: Rgba, options?: object) =>
    client.request<T>(type, { image, options }, [image.data.buffer as ArrayBuffer]);
  return {
    prepareEdit: (image) => send("prepareEdit", image),
    prepareReference: (image) => send("prepareReference", image),
    removeBackground: (image, options) => send("removeBackground", image, options),
    wrapBlend: (image, blendWidth, strength) => send("wrapBlend", image, { blendWidth, strength }),
  };
}
