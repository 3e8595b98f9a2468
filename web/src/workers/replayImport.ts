// Turns the bytes of a replay file into its record: gzip, then JSON. Both the file and the text it
// unpacks to are size-capped, so a crafted file cannot exhaust the page's memory.

/** The largest replay file read. */
export const MAX_REPLAY_FILE_BYTES = 128 * 1024 * 1024;
/** The largest unpacked text (close to the longest string the page can hold). */
export const MAX_REPLAY_TEXT_BYTES = 512 * 1024 * 1024;

export type ReplayImportRequest = { type: "import"; bytes: ArrayBuffer | Uint8Array };
export type ReplayImportAnswer = { type: "result"; data: unknown } | { type: "error"; error: string };

/** A stream of one chunk. */
export const streamOf = (bytes: Uint8Array) =>
  new ReadableStream<BufferSource>({
    start(c) {
      c.enqueue(bytes as Uint8Array<ArrayBuffer>);
      c.close();
    },
  });

async function gunzip(bytes: Uint8Array, cap: number): Promise<Uint8Array> {
  const stream = streamOf(bytes).pipeThrough(new DecompressionStream("gzip"));
  const reader = stream.getReader();
  const parts: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > cap) {
      await reader.cancel().catch(() => {});
      throw new Error(`replay unpacks to more than ${cap} bytes`);
    }
    parts.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.byteLength;
  }
  return out;
}

function isReplayRecord(v: unknown): boolean {
  if (!v || typeof v !== "object") return false;
  const r = v as Record<string, unknown>;
  return !!r.header && typeof r.header === "object" && Array.isArray(r.keyframes) && Array.isArray(r.deltas) && Array.isArray(r.events);
}

/** The replay record of a file's bytes; throws a plain message on anything else. */
export async function importReplayBytes(input: ArrayBuffer | Uint8Array, caps = { file: MAX_REPLAY_FILE_BYTES, text: MAX_REPLAY_TEXT_BYTES }): Promise<unknown> {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  if (bytes.byteLength > caps.file) throw new Error(`replay file is larger than ${caps.file} bytes`);
  if (bytes.byteLength < 2 || bytes[0] !== 0x1f || bytes[1] !== 0x8b) throw new Error("not a gzip-compressed replay");
  const text = new TextDecoder().decode(await gunzip(bytes, caps.text));
  const data: unknown = JSON.parse(text);
  if (!isReplayRecord(data)) throw new Error("not a replay record");
  return data;
}

/** The worker's answer to one message. */
export async function handleReplayImport(message: ReplayImportRequest): Promise<ReplayImportAnswer> {
  if (!message || message.type !== "import") return { type: "error", error: "unknown request" };
  try {
    return { type: "result", data: await importReplayBytes(message.bytes) };
  } catch (err) {
    return { type: "error", error: err instanceof Error ? err.message : String(err) };
  }
}
