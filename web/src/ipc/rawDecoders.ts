// Readers of the little-endian records that the archive commands answer with raw bytes.
// Large answers are walked in slices that yield to the event loop so the window keeps painting.

export type BloEntryKind = "zpk" | "wav" | "unknown";

export interface BloEntryListing {
  name: string;
  size: number;
  offset: number;
  file_type: BloEntryKind;
}

export interface BloArchiveListing {
  path: string;
  version: number;
  entries: BloEntryListing[];
}

export interface BatchEntryResult {
  index: number;
  success: boolean;
  data: Uint8Array | null;
  error: string | null;
}

/** How a decoder measures time and gives the event loop a turn; injectable for tests. */
export interface YieldPolicy {
  now(): number;
  pause(): Promise<void>;
  sliceMs: number;
}

const ENTRY_KINDS: readonly BloEntryKind[] = ["zpk", "wav", "unknown"];
const ERROR_FLAG = 0x8000_0000;

export const defaultYieldPolicy: YieldPolicy = {
  now: () => performance.now(),
  pause: () => new Promise((resolve) => setTimeout(resolve, 0)),
  sliceMs: 8,
};

const utf8 = new TextDecoder("utf-8");

class LittleEndianReader {
  private readonly view: DataView;
  private offset = 0;

  constructor(private readonly buffer: ArrayBuffer) {
    this.view = new DataView(buffer);
  }

  u8(): number {
    const value = this.view.getUint8(this.offset);
    this.offset += 1;
    return value;
  }

  u16(): number {
    const value = this.view.getUint16(this.offset, true);
    this.offset += 2;
    return value;
  }

  u32(): number {
    const value = this.view.getUint32(this.offset, true);
    this.offset += 4;
    return value;
  }

  bytes(length: number): Uint8Array {
    if (length > this.buffer.byteLength - this.offset) {
      throw new RangeError(
        `Record of ${length} bytes at offset ${this.offset} runs past the end of a ${this.buffer.byteLength}-byte answer`,
      );
    }
    const copy = new Uint8Array(this.buffer.slice(this.offset, this.offset + length));
    this.offset += length;
    return copy;
  }

  text(length: number): string {
    return utf8.decode(this.bytes(length));
  }
}

class Slicer {
  private last: number;
  constructor(private readonly policy: YieldPolicy) {
    this.last = policy.now();
  }
  async afterRecord(): Promise<void> {
    if (this.policy.now() - this.last > this.policy.sliceMs) {
      await this.policy.pause();
      this.last = this.policy.now();
    }
  }
}

function toArrayBuffer(raw: ArrayBuffer | Uint8Array): ArrayBuffer {
  if (raw instanceof ArrayBuffer) return raw;
  return raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.byteLength) as ArrayBuffer;
}

/** Decodes the answer of "read_all_blo_contents_binary". */
export async function decodeBloContents(
  raw: ArrayBuffer | Uint8Array,
  policy: YieldPolicy = defaultYieldPolicy,
): Promise<BloArchiveListing[]> {
  const reader = new LittleEndianReader(toArrayBuffer(raw));
  const slicer = new Slicer(policy);
  const archives: BloArchiveListing[] = [];
  const archiveCount = reader.u32();
  for (let a = 0; a < archiveCount; a++) {
    const path = reader.text(reader.u16());
    const version = reader.u32();
    const entryCount = reader.u32();
    const entries: BloEntryListing[] = [];
    for (let e = 0; e < entryCount; e++) {
      const name = reader.text(reader.u16());
      const offset = reader.u32();
      const size = reader.u32();
      const kind = reader.u8();
      entries.push({ name, size, offset, file_type: ENTRY_KINDS[kind] ?? "unknown" });
      await slicer.afterRecord();
    }
    archives.push({ path, version, entries });
    await slicer.afterRecord();
  }
  return archives;
}

/** Decodes the answer of "extract_blo_entries_batch_binary"; a length word with bit 31 set carries an error text. */
export async function decodeEntriesBatch(
  raw: ArrayBuffer | Uint8Array,
  policy: YieldPolicy = defaultYieldPolicy,
): Promise<BatchEntryResult[]> {
  const reader = new LittleEndianReader(toArrayBuffer(raw));
  const slicer = new Slicer(policy);
  const results: BatchEntryResult[] = [];
  const count = reader.u32();
  for (let i = 0; i < count; i++) {
    const index = reader.u32();
    const word = reader.u32();
    if (word & ERROR_FLAG) {
      const error = reader.text(word & ~ERROR_FLAG);
      results.push({ index, success: false, data: null, error });
    } else {
      results.push({ index, success: true, data: reader.bytes(word), error: null });
    }
    await slicer.afterRecord();
  }
  return results;
}
