import { describe, expect, it } from "vitest";
import { decodeBloContents, decodeEntriesBatch, type YieldPolicy } from "./rawDecoders";

/** Builds little-endian records the way the back end writes them. */
class RecordWriter {
  private bytes: number[] = [];
  u8(v: number) {
    this.bytes.push(v & 0xff);
    return this;
  }
  u16(v: number) {
    return this.u8(v).u8(v >>> 8);
  }
  u32(v: number) {
    return this.u16(v & 0xffff).u16(v >>> 16);
  }
  raw(data: ArrayLike<number>) {
    for (let i = 0; i < data.length; i++) this.u8(data[i]);
    return this;
  }
  text16(s: string) {
    const b = new TextEncoder().encode(s);
    return this.u16(b.length).raw(b);
  }
  buffer(): ArrayBuffer {
    return new Uint8Array(this.bytes).buffer;
  }
}

const noPause: YieldPolicy = { now: () => 0, pause: async () => {}, sliceMs: 8 };

describe("decodeBloContents", () => {
  it("reads archives and maps kind codes, an unknown code reading as unknown", async () => {
    const w = new RecordWriter().u32(2);
    w.text16("/games/morvask/man.blo").u32(2).u32(3);
    w.text16("walk.zpk").u32(100).u32(40).u8(0);
    w.text16("shot.wav").u32(140).u32(8).u8(1);
    w.text16("ünïcode.txt").u32(148).u32(2).u8(7);
    w.text16("/games/morvask/empty.blo").u32(1).u32(0);

    expect(await decodeBloContents(w.buffer(), noPause)).toEqual([
      {
        path: "/games/morvask/man.blo",
        version: 2,
        entries: [
          { name: "walk.zpk", offset: 100, size: 40, file_type: "zpk" },
          { name: "shot.wav", offset: 140, size: 8, file_type: "wav" },
          { name: "ünïcode.txt", offset: 148, size: 2, file_type: "unknown" },
        ],
      },
      { path: "/games/morvask/empty.blo", version: 1, entries: [] },
    ]);
  });

  it("fails with a range error on a truncated answer", async () => {
    const full = new RecordWriter().u32(1).text16("/a.blo").u32(1).u32(1).text16("x.zpk").u32(0).u32(1).u8(0).buffer();
    for (const cut of [0, 3, 8, full.byteLength - 1]) {
      await expect(decodeBloContents(full.slice(0, cut), noPause)).rejects.toBeInstanceOf(RangeError);
    }
  });

  it("yields to the event loop once a slice has run longer than 8 ms", async () => {
    let clock = 0;
    let pauses = 0;
    const policy: YieldPolicy = {
      now: () => clock,
      pause: async () => {
        pauses++;
      },
      sliceMs: 8,
    };
    const w = new RecordWriter().u32(1).text16("/a.blo").u32(2).u32(20);
    for (let i = 0; i < 20; i++) w.text16(`e${i}`).u32(0).u32(0).u8(0);
    const originalNow = policy.now;
    policy.now = () => {
      clock += 3; // every record costs 3 ms of pretend time
      return originalNow();
    };
    const [archive] = await decodeBloContents(w.buffer(), policy);
    expect(archive.entries).toHaveLength(20);
    expect(pauses).toBeGreaterThanOrEqual(5);
    expect(pauses).toBeLessThan(21);
  });
});

describe("decodeEntriesBatch", () => {
  it("turns records with bit 31 of the length word into failures and keeps the others' bytes", async () => {
    const err = new TextEncoder().encode("Entry not found: ghost.zpk");
    const w = new RecordWriter().u32(3);
    w.u32(0).u32(3).raw([1, 2, 3]);
    w.u32(5).u32((0x8000_0000 | err.length) >>> 0).raw(err);
    w.u32(2).u32(0);
    const results = await decodeEntriesBatch(w.buffer(), noPause);
    expect(results).toEqual([
      { index: 0, success: true, data: new Uint8Array([1, 2, 3]), error: null },
      { index: 5, success: false, data: null, error: "Entry not found: ghost.zpk" },
      { index: 2, success: true, data: new Uint8Array([]), error: null },
    ]);
    // Each entry owns its bytes, so a caller may transfer one to a worker without taking the others.
    expect(results[0].data!.buffer.byteLength).toBe(3);
  });

  it("accepts a Uint8Array view and refuses a length that runs past the end", async () => {
    const w = new RecordWriter().u32(1).u32(0).u32(1000).raw([9, 9]);
    const view = new Uint8Array(w.buffer());
    await expect(decodeEntriesBatch(view, noPause)).rejects.toThrow(RangeError);
    const ok = new RecordWriter().u32(1).u32(4).u32(1).raw([7]).buffer();
    const padded = new Uint8Array(ok.byteLength + 4);
    padded.set(new Uint8Array(ok), 4);
    const [r] = await decodeEntriesBatch(padded.subarray(4), noPause);
    expect(r).toEqual({ index: 4, success: true, data: new Uint8Array([7]), error: null });
  });
});
