// The brush worker: runs brush requests one at a time in arrival order and hands each pixel
// buffer back to the page without copying.
import { runBrushRequest, type BrushRequest } from "./brushProtocol";

const scope = self as unknown as { postMessage(message: unknown, transfer?: Transferable[]): void; onmessage: ((e: MessageEvent<BrushRequest>) => void) | null };

scope.onmessage = (event) => {
  const answer = runBrushRequest(event.data);
  const transfer = answer.imageData ? [answer.imageData.data] : [];
  scope.postMessage(answer, transfer);
};
scope.postMessage({ type: "ready" });
