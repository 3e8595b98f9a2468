// Unpacks one replay file off the page's thread, answers once and ends.
import { handleReplayImport, type ReplayImportRequest } from "./replayImport";

interface WorkerScope {
  onmessage: ((event: MessageEvent<ReplayImportRequest>) => void) | null;
  postMessage(message: unknown): void;
  close(): void;
}

const scope = self as unknown as WorkerScope;

scope.onmessage = (event) => {
  void handleReplayImport(event.data).then((answer) => {
    scope.postMessage(answer);
    scope.close();
  });
};
