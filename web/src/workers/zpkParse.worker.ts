// Parses sprites off the UI thread, one message at a time; answers are matched by id.
import { handleZpkParse, type ZpkParseRequest } from "./zpkParseProtocol";

interface WorkerScope {
  onmessage: ((event: MessageEvent<ZpkParseRequest>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;

scope.onmessage = (event) => {
  const { response, transfer } = handleZpkParse(event.data);
  scope.postMessage(response, transfer);
};
