// Messages between the composer view and "megamap.worker", and both ends of the exchange: the
// view's client (calls matched by id, asset requests answered, progress filtered) and the
// worker's host (init, calls, asset requests of its own). Buffers are handed over, not copied.

export type AssetMethod = "readFile" | "readText" | "listBloFiles";

export type ViewToWorker =
  | { kind: "init"; id: number; floorSwapsJson: string; lvbCanonicalJson: string }
  | { kind: "call"; id: number; method: string; args: unknown[] }
  | { kind: "assetResult"; aid: number; ok: boolean; value?: unknown; error?: string };

export type WorkerToView =
  | { kind: "result"; id: number; ok: boolean; value?: unknown; error?: string }
  | { kind: "progress"; text: string; frac?: number }
  | { kind: "asset"; aid: number; method: AssetMethod; args: unknown[] };

export const NOT_INITIALIZED = "megamap worker not initialized";
export const TERMINATED = "megamap worker terminated";
export const unknownMethod = (name: string) => `unknown worker method: ${name}`;

const errorText = (err: unknown) => (err instanceof Error ? err.message : String(err));

/** The buffers inside a value (typed arrays and buffers, two levels deep), to hand over. */
export function transferablesOf(value: unknown, depth = 0): ArrayBuffer[] {
  if (value instanceof ArrayBuffer) return [value];
  if (ArrayBuffer.isView(value)) return value.buffer instanceof ArrayBuffer ? [value.buffer] : [];
  if (depth >= 2 || typeof value !== "object" || value === null) return [];
  const found = new Set<ArrayBuffer>();
  for (const v of Array.isArray(value) ? value : Object.values(value)) for (const b of transferablesOf(v, depth + 1)) found.add(b);
  return [...found];
}

// ---- the view's end -----------------------------------------------------------------------

export interface WorkerLike {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: { data: unknown }) => void) | null;
}

export type AssetProvider = {
  readFile(name: string): Promise<{ bytes: Uint8Array; root: number } | null>;
  readText(name: string): Promise<string | null>;
  listBloFiles(): Promise<string[]>;
};

export interface Progress {
  text: string;
  frac?: number;
}

export interface MegamapClient {
  init(floorSwapsJson: string, lvbCanonicalJson: string): Promise<unknown>;
  call<T>(method: string, ...args: unknown[]): Promise<T>;
  terminate(): void;
}

export function createMegamapClient(worker: WorkerLike, assets: AssetProvider, onProgress: (p: Progress) => void): MegamapClient {
  let nextId = 1;
  const pending = new Map<number, { resolve(v: unknown): void; reject(e: Error): void }>();
  let last: Progress | null = null;
  let ended = false;

  const send = (message: ViewToWorker, transfer: ArrayBuffer[] = []) => worker.postMessage(message, transfer);

  const answerAsset = async (aid: number, method: AssetMethod, args: unknown[]) => {
    try {
      const value =
        method === "readFile" ? await assets.readFile(String(args[0])) : method === "readText" ? await assets.readText(String(args[0])) : await assets.listBloFiles();
      if (!ended) send({ kind: "assetResult", aid, ok: true, value }, transferablesOf(value));
    } catch (err) {
      if (!ended) send({ kind: "assetResult", aid, ok: false, error: errorText(err) });
    }
  };

  worker.onmessage = (event) => {
    const message = event.data as WorkerToView;
    if (message.kind === "result") {
      const waiting = pending.get(message.id);
      if (!waiting) return;
      pending.delete(message.id);
      if (message.ok) waiting.resolve(message.value);
      else waiting.reject(new Error(message.error ?? "megamap worker failed"));
    } else if (message.kind === "progress") {
      const frac = message.frac;
      // A repeat of the last text whose fraction barely moved is not worth a render.
      if (last && last.text === message.text && Math.abs((frac ?? 0) - (last.frac ?? 0)) < 0.01) return;
      last = { text: message.text, frac };
      onProgress(last);
    } else if (message.kind === "asset") {
      void answerAsset(message.aid, message.method, message.args);
    }
  };

  const request = (build: (id: number) => ViewToWorker, transfer: ArrayBuffer[] = []) =>
    new Promise<unknown>((resolve, reject) => {
      if (ended) return reject(new Error(TERMINATED));
      const id = nextId++;
      pending.set(id, { resolve, reject });
      send(build(id), transfer);
    });

  return {
    init: (floorSwapsJson, lvbCanonicalJson) => request((id) => ({ kind: "init", id, floorSwapsJson, lvbCanonicalJson })),
    call: <T,>(method: string, ...args: unknown[]) => request((id) => ({ kind: "call", id, method, args })) as Promise<T>,
    terminate() {
      ended = true;
      worker.terminate();
      for (const waiting of pending.values()) waiting.reject(new Error(TERMINATED));
      pending.clear();
    },
  };
}

// ---- the worker's end ---------------------------------------------------------------------

export interface AssetRequester {
  readFile(name: string): Promise<{ bytes: Uint8Array; root: number } | null>;
  readText(name: string): Promise<string | null>;
  listBloFiles(): Promise<string[]>;
}

export interface WorkerMethods {
  init(floorSwapsJson: string, lvbCanonicalJson: string): Promise<unknown>;
  methods: Record<string, (...args: never[]) => Promise<unknown> | unknown>;
}

/**
 * The worker's message handler. `makeMethods` receives the asset requester and the progress
 * reporter and gives the init step and the callable methods.
 */
export function createMegamapHost(
  post: (message: WorkerToView, transfer: ArrayBuffer[]) => void,
  makeMethods: (assets: AssetRequester, progress: (text: string, frac?: number) => void) => WorkerMethods,
): (message: ViewToWorker) => void {
  let nextAid = 1;
  const waiting = new Map<number, { resolve(v: unknown): void; reject(e: Error): void }>();
  const ask = (method: AssetMethod, args: unknown[]) =>
    new Promise<unknown>((resolve, reject) => {
      const aid = nextAid++;
      waiting.set(aid, { resolve, reject });
      post({ kind: "asset", aid, method, args }, []);
    });
  const assets: AssetRequester = {
    readFile: (name) => ask("readFile", [name]) as Promise<{ bytes: Uint8Array; root: number } | null>,
    readText: (name) => ask("readText", [name]) as Promise<string | null>,
    listBloFiles: () => ask("listBloFiles", []) as Promise<string[]>,
  };
  const progress = (text: string, frac?: number) => post({ kind: "progress", text, frac }, []);
  const worker = makeMethods(assets, progress);
  let initialized = false;

  const answer = async (id: number, work: () => Promise<unknown> | unknown) => {
    try {
      const value = await work();
      post({ kind: "result", id, ok: true, value }, transferablesOf(value));
    } catch (err) {
      post({ kind: "result", id, ok: false, error: errorText(err) }, []);
    }
  };

  return (message) => {
    if (message.kind === "assetResult") {
      const entry = waiting.get(message.aid);
      if (!entry) return;
      waiting.delete(message.aid);
      if (message.ok) entry.resolve(message.value);
      else entry.reject(new Error(message.error ?? "asset request failed"));
    } else if (message.kind === "init") {
      void answer(message.id, async () => {
        const value = await worker.init(message.floorSwapsJson, message.lvbCanonicalJson);
        initialized = true;
        return value;
      });
    } else if (message.kind === "call") {
      void answer(message.id, () => {
        if (!initialized) throw new Error(NOT_INITIALIZED);
        const method = Object.hasOwn(worker.methods, message.method) ? worker.methods[message.method] : undefined;
        if (!method) throw new Error(unknownMethod(message.method));
        return (method as (...args: unknown[]) => unknown)(...message.args);
      });
    }
  };
}

// ---- the asset provider (view side) -------------------------------------------------------

export interface AssetProviderDeps {
  exists(path: string): Promise<boolean>;
  readBytes(path: string): Promise<Uint8Array>;
  listFiles(directory: string, extensionPrefix: string): Promise<string[]>;
}

/** Files by name over the roots in order (install folder first); text and listings from root 0 only. */
export function createAssetProvider(roots: readonly string[], deps: AssetProviderDeps): AssetProvider {
  const join = (root: string, name: string) => `${root.replace(/[\\/]+$/, "")}/${name}`;
  return {
    async readFile(name) {
      for (let root = 0; root < roots.length; root++) {
        const path = join(roots[root], name);
        try {
          if (!(await deps.exists(path))) continue;
          return { bytes: await deps.readBytes(path), root };
        } catch {
          return null;
        }
      }
      return null;
    },
    async readText(name) {
      if (roots.length === 0) return null;
      const path = join(roots[0], name);
      if (!(await deps.exists(path).catch(() => false))) return null;
      return new TextDecoder("utf-8").decode(await deps.readBytes(path));
    },
    async listBloFiles() {
      if (roots.length === 0) return [];
      return (await deps.listFiles(roots[0], "blo")).filter((n) => n.toLowerCase().endsWith(".blo"));
    },
  };
}
