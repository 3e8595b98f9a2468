// "megamap.worker": the composer's heavy work (art hashing, floor merge, physics, packing, the
// sheet build) run off the page, over the view's asset provider.
import { createMegamapMethods } from "./megamapCore";
import { createMegamapHost, type ViewToWorker, type WorkerToView } from "./protocol";

interface WorkerScope {
  onmessage: ((event: MessageEvent<ViewToWorker>) => void) | null;
  postMessage(message: WorkerToView, transfer: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;
const handle = createMegamapHost((message, transfer) => scope.postMessage(message, transfer), createMegamapMethods);
scope.onmessage = (event) => handle(event.data);
