// The page's side of a request/answer worker: one worker, created on first use; each request
// gets a fresh id and waits for the answer with that id; a crash fails every waiting request.

export interface WorkerAnswerMessage {
  type: "result" | "error";
  id: number | string;
  payload?: unknown;
  error?: string;
}

export interface WorkerLike {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<WorkerAnswerMessage>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export type WorkerFactory = () => WorkerLike;

export class WorkerRequestClient {
  private worker: WorkerLike | null = null;
  private nextId = 1;
  private waiting = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();

  constructor(private readonly factory: WorkerFactory) {}

  request<T>(type: string, payload: unknown, transfer: Transferable[] = []): Promise<T> {
    const worker = this.ensure();
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.waiting.set(id, { resolve: resolve as (v: unknown) => void, reject });
      worker.postMessage({ type, payload, id }, transfer);
    });
  }

  terminate(): void {
    this.worker?.terminate();
    this.worker = null;
    this.failAll("Worker crashed");
  }

  private ensure(): WorkerLike {
    if (this.worker) return this.worker;
    const worker = this.factory();
    worker.onmessage = (event) => {
      const answer = event.data;
      const entry = this.waiting.get(answer.id as number);
      if (!entry) return;
      this.waiting.delete(answer.id as number);
      if (answer.type === "result") entry.resolve(answer.payload);
      else entry.reject(new Error(answer.error || "Unknown worker error"));
    };
    worker.onerror = () => {
      this.worker?.terminate();
      this.worker = null;
      this.failAll("Worker crashed");
    };
    this.worker = worker;
    return worker;
  }

  private failAll(text: string) {
    for (const { reject } of this.waiting.values()) reject(new Error(text));
    this.waiting.clear();
  }
}
