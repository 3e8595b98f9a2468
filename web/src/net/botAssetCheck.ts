// The asset check a bot answers like a real client: the server lists its files with their
// CRC-32; files the cache lacks (and every ".cfg") are downloaded and cached; the sum of the
// listed CRCs becomes the checksum sent with the arena join.
import type { AssetCache } from "./botAssetCache";
import { crc32 } from "./crc32";
import { separatedRecords } from "./botParsers";
import { TAG, type BotEvent } from "./zoneLink";

const FLUSH_QUIET_MS = 1500;
const DOWNLOAD_TIMEOUT_MS = 30000;
/** The back end's own cap on a downloaded file; a larger announced size is dropped. */
export const MAX_ASSET_BYTES = 64 * 1024 * 1024;

export interface AssetInfo {
  name: string;
  crc: number;
  optional: boolean;
}

/** What the check needs of its client. */
export interface AssetCheckHost {
  readonly state: number;
  loginBatchNames: Set<string>;
  readonly deps: { now: () => number };
  emit(event: BotEvent): void;
  sendRequestUpdate(names: string[]): void;
  sendStartUpdate(name: string): void;
}

const decoder = new TextDecoder();

function cString(bytes: Uint8Array, at: number): { text: string; next: number } | null {
  const end = bytes.indexOf(0, at);
  if (end < 0) return null;
  return { text: decoder.decode(bytes.subarray(at, end)), next: end + 1 };
}

function fixedText(bytes: Uint8Array): string {
  const end = bytes.indexOf(0);
  return decoder.decode(end < 0 ? bytes : bytes.subarray(0, end));
}

async function inflate(data: Uint8Array): Promise<Uint8Array> {
  const stream = new Response(data as BodyInit).body!.pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

export class AssetCheck {
  assetInfoBuffer: AssetInfo[] = [];
  assetInfoLastReceived = 0;
  assetPacketChecksums: [string, number][] = [];
  assetChecksum = 0;
  assetChecksumFiles = 0;
  assetDownloadQueue: string[] = [];
  assetDownloadAll: string[] = [];
  assetDownloadTotal = 0;
  assetDownloadPending = false;
  assetDownloadRequestedAt = 0;
  assetFileSizes = new Map<string, number>();
  assetBytesDone = 0;
  assetBytesTotal = 0;
  assetDeferredList: string[] = [];
  /** Serialises the cache look-ups of successive batches. */
  private work: Promise<void> = Promise.resolve();

  constructor(
    private readonly host: AssetCheckHost,
    private readonly cache: AssetCache,
  ) {}

  reset(): void {
    this.assetInfoBuffer = [];
    this.assetInfoLastReceived = 0;
    this.assetPacketChecksums = [];
    this.assetChecksum = 0;
    this.assetChecksumFiles = 0;
    this.assetDownloadQueue = [];
    this.assetDownloadAll = [];
    this.assetDownloadTotal = 0;
    this.assetDownloadPending = false;
    this.assetDownloadRequestedAt = 0;
    this.assetFileSizes = new Map();
    this.assetBytesDone = 0;
    this.assetBytesTotal = 0;
    this.assetDeferredList = [];
  }

  /** SC_AssetInfo: names with their CRC and optional flag, collected until the list goes quiet. */
  onInfo(payload: Uint8Array): void {
    let at = 0;
    while (at < payload.length) {
      const name = cString(payload, at);
      if (!name || name.next + 4 > payload.length) break;
      const crc = new DataView(payload.buffer, payload.byteOffset + name.next, 4).getUint32(0, true);
      at = name.next + 4;
      let optional = false;
      if (at < payload.length) optional = payload[at++] !== 0;
      if (name.text) this.assetInfoBuffer.push({ name: name.text, crc, optional });
      if (at < payload.length && payload[at] === 39) at++;
    }
    this.assetInfoLastReceived = this.host.deps.now();
  }

  tick(): void {
    const now = this.host.deps.now();
    if (this.assetInfoBuffer.length > 0 && now - this.assetInfoLastReceived >= FLUSH_QUIET_MS) this.flush();
    const head = this.assetDownloadQueue[0];
    if (this.assetDownloadPending && head !== undefined && now - this.assetDownloadRequestedAt >= DOWNLOAD_TIMEOUT_MS) {
      console.warn(TAG, `Download timeout: ${head} — skipping`);
      this.completeHead(head);
    }
  }

  private flush(): void {
    const seen = new Set<string>();
    const batch = this.assetInfoBuffer.filter((a) => {
      const key = a.name.toLowerCase();
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    });
    this.assetInfoBuffer = [];
    if (this.host.state === 3 && this.host.loginBatchNames.size > 0) {
      const fresh = batch.some((a) => !this.host.loginBatchNames.has(a.name.toLowerCase()));
      if (!fresh) {
        console.warn(TAG, `repeated SC_AssetInfo batch (${batch.length} entries, nothing new) during login — ignoring`);
        return;
      }
    }
    for (const a of batch) this.host.loginBatchNames.add(a.name.toLowerCase());
    this.assetPacketChecksums = batch.map((a) => [a.name, a.crc]);
    this.work = this.work.then(() => this.classify(batch)).catch((err) => console.error(TAG, "asset check failed:", err));
  }

  private async classify(batch: AssetInfo[]): Promise<void> {
    const download: string[] = [];
    const optional: string[] = [];
    for (const a of batch) {
      if (!this.cache.available) continue;
      const cached = await this.cache.get(a.name.toLowerCase()).catch(() => null);
      if (cached && cached.crc32 === a.crc) continue;
      if (a.name.toLowerCase().endsWith(".cfg")) download.push(a.name);
      else if (cached) {
        if (a.optional) optional.push(a.name);
      } else download.push(a.name);
    }
    if (optional.length > 0) this.host.emit({ type: "AssetOptionalUpdates", files: optional });
    const names = batch.map((a) => a.name);
    if (download.length === 0) {
      this.finish(names, batch);
      return;
    }
    this.host.sendRequestUpdate(download);
    this.assetDownloadQueue = [...download];
    this.assetDownloadAll = [...download];
    this.assetDownloadTotal = download.length;
    this.assetDeferredList = names;
    this.deferredBatch = batch;
    this.assetBytesDone = 0;
    this.assetBytesTotal = 0;
    this.emitProgress();
  }

  private deferredBatch: AssetInfo[] = [];

  /** SC_AssetUpdateInfo: the sizes of the files the server will send. */
  onUpdateInfo(payload: Uint8Array): void {
    for (const record of separatedRecords(payload, 32, 32)) {
      const name = fixedText(record.subarray(0, 28));
      const size = Math.max(0, new DataView(record.buffer, record.byteOffset + 28, 4).getInt32(0, true));
      if (size > MAX_ASSET_BYTES) {
        console.warn(TAG, `asset ${name} announces ${size} bytes — over the cap, dropped`);
        continue;
      }
      this.assetFileSizes.set(name.toLowerCase(), size);
    }
    this.assetDownloadQueue = this.assetDownloadQueue.filter((n) => this.assetFileSizes.has(n.toLowerCase()));
    this.assetDownloadTotal = this.assetDownloadAll.filter((n) => this.assetFileSizes.has(n.toLowerCase())).length;
    this.assetBytesTotal = this.assetDownloadAll.reduce((sum, n) => sum + (this.assetFileSizes.get(n.toLowerCase()) ?? 0), 0);
    if (this.assetDownloadQueue.length === 0) {
      this.finish(this.assetDeferredList, this.deferredBatch);
      return;
    }
    this.emitProgress();
    this.requestHead();
  }

  /** SC_AssetUpdate: one whole file, zlib-compressed. */
  onFile(payload: Uint8Array): void {
    if (payload.length < 73) return;
    const size = new DataView(payload.buffer, payload.byteOffset + 1, 4).getUint32(0, true);
    const name = fixedText(payload.subarray(9, 73));
    if (size > MAX_ASSET_BYTES) {
      console.warn(TAG, `asset ${name} announces ${size} bytes — over the cap, dropped`);
      this.completeHead(name);
      return;
    }
    const data = payload.slice(73);
    void inflate(data)
      .then(async (plain) => {
        const crc = crc32(plain);
        await this.cache.put({ name: name.toLowerCase(), data: plain, crc32: crc, updatedAt: Date.now() });
        console.log(TAG, `Saved ${name} (${plain.length} bytes, CRC32=${crc})`);
      })
      .catch((err) => console.error(TAG, `could not inflate ${name}:`, err))
      .finally(() => this.completeHead(name));
  }

  private completeHead(name: string): void {
    const key = name.toLowerCase();
    const index = this.assetDownloadQueue.findIndex((n) => n.toLowerCase() === key);
    if (index < 0) return;
    this.assetDownloadQueue.splice(index, 1);
    this.assetBytesDone += this.assetFileSizes.get(key) ?? 0;
    this.assetDownloadPending = false;
    this.emitProgress();
    if (this.assetDownloadQueue.length === 0) {
      console.log(TAG, "All downloads complete");
      this.finish(this.assetDeferredList, this.deferredBatch);
      return;
    }
    this.requestHead();
  }

  private requestHead(): void {
    const head = this.assetDownloadQueue[0];
    if (head === undefined) return;
    this.host.sendStartUpdate(head);
    this.assetDownloadPending = true;
    this.assetDownloadRequestedAt = this.host.deps.now();
  }

  acceptOptionalUpdates(names: string[]): void {
    if (names.length === 0) return;
    this.host.sendRequestUpdate(names);
    this.assetDownloadAll.push(...names);
    this.assetDownloadQueue.push(...names);
    this.assetDownloadTotal += names.length;
  }

  private finish(names: string[], batch: AssetInfo[]): void {
    if (batch.length < this.assetChecksumFiles) {
      console.warn(TAG, `Ignoring partial asset flush (${batch.length} < ${this.assetChecksumFiles} files) — keeping checksum ${this.assetChecksum}`);
    } else {
      this.assetChecksum = batch.reduce((sum, a) => (sum + a.crc) % 4294967296, 0);
      this.assetChecksumFiles = batch.length;
    }
    if (this.host.state === 4) {
      console.log(TAG, "downloads drained while in-zone — skipping AssetReady re-emit");
      return;
    }
    this.host.emit({ type: "AssetReady", assets: names });
  }

  private emitProgress(): void {
    const head = this.assetDownloadQueue[0];
    this.host.emit({
      type: "DownloadProgress",
      current_file: head ?? "",
      files_done: this.assetDownloadTotal - this.assetDownloadQueue.length,
      files_total: this.assetDownloadTotal,
      files: this.assetDeferredList,
      bytes_done: this.assetBytesDone,
      bytes_total: this.assetBytesTotal,
      current_file_bytes_done: 0,
      current_file_bytes_total: head ? (this.assetFileSizes.get(head.toLowerCase()) ?? 0) : 0,
    } as BotEvent);
  }
}
