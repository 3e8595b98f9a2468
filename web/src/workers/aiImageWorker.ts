// The AI image worker: prepares images for the services off the page.
import { handleAiImageRequest } from "./aiImageRequests";
import type { WorkerRequest } from "./clippingMagicCore";

interface WorkerScope {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;

scope.onmessage = (event) => {
  const { answer, transfer } = handleAiImageRequest(event.data);
  scope.postMessage(answer, transfer);
};
