// The minimap worker: answers each "generate" request with the level's colour image, handing the
// pixel buffer over without copying. A failure surfaces as the worker's error event.
import { generateMinimap, type MinimapRequest } from "./minimapCore";

interface WorkerScope {
  onmessage: ((event: MessageEvent<MinimapRequest>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;

scope.onmessage = (event) => {
  if (event.data?.type !== "generate") return;
  const { pixels, width, height } = generateMinimap(event.data);
  scope.postMessage({ type: "result", pixels, width, height }, [pixels.buffer]);
};
