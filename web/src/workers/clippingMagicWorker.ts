// The background-removal worker: one message at a time, answers matched by id.
import { handleClippingMagic, type WorkerRequest } from "./clippingMagicCore";

interface WorkerScope {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;

scope.onmessage = (event) => {
  const { answer, transfer } = handleClippingMagic(event.data, (line) => console.log(line));
  scope.postMessage(answer, transfer);
};
