// The AI image worker's messages: preparing images for the services, the software background
// removal and the seam repair, one message in and one answer out, over the pure functions of aiImageOps.

import { prepareEditImage, prepareReferenceImage, removeBackgroundSoftware, wrapBlend, type Rgba, type SoftwareRemovalOptions } from "./aiImageOps";
import type { WorkerAnswer, WorkerRequest } from "./clippingMagicCore";

interface Payload {
  image: Rgba;
  options?: SoftwareRemovalOptions & { blendWidth?: number; strength?: number };
}

const handlers: Record<string, (payload: Payload) => Rgba> = {
  prepareEdit: ({ image }) => prepareEditImage(image),
  prepareReference: ({ image }) => prepareReferenceImage(image),
  removeBackground: ({ image, options }) => removeBackgroundSoftware(image, options ?? {}),
  wrapBlend: ({ image, options }) => wrapBlend(image, Number(options?.blendWidth) || 0, Number(options?.strength ?? 1)),
};

function checkedImage(value: unknown): Rgba {
  const image = value as Rgba | undefined;
  const ok =
    !!image && Number.isInteger(image.width) && Number.isInteger(image.height) && image.width > 0 && image.height > 0 &&
    !!image.data && image.data.length === image.width * image.height * 4;
  if (!ok) throw new Error("Not an RGBA image");
  return image;
}

export function handleAiImageRequest(message: WorkerRequest): { answer: WorkerAnswer; transfer: ArrayBuffer[] } {
  const { type, id, payload } = message;
  const handler = handlers[type];
  if (!handler) return { answer: { type: "error", id, error: `Unknown message type: ${type}` }, transfer: [] };
  try {
    const result = handler({ ...payload, image: checkedImage(payload?.image) });
    return { answer: { type: "result", id, payload: result }, transfer: [result.data.buffer as ArrayBuffer] };
  } catch (error) {
    return { answer: { type: "error", id, error: error instanceof Error ? error.message : String(error) }, transfer: [] };
  }
}
