import { describe, expect, it } from "vitest";
import { patchWebmDuration, readWebmDuration } from "./webmDuration";

const EBML_HEAD = [0x1a, 0x45, 0xdf, 0xa3, 0x84, 1, 2, 3, 4];
// Segment (unknown size) > Info (TimecodeScale 1 ms) > Cluster start.
const INFO_BODY = [0x2a, 0xd7, 0xb1, 0x83, 0x0f, 0x42, 0x40];
const CLUSTER = [0x1f, 0x43, 0xb6, 0x75, 0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xaa];

describe("patchWebmDuration", () => {
  it("overwrites a 64-bit and a 32-bit Duration element in a copy", () => {
    const long = Uint8Array.from([...EBML_HEAD, 0x44, 0x89, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0x77]);
    const patched = patchWebmDuration(long, 6000);
    expect(readWebmDuration(patched)).toBe(6000);
    expect(patched[patched.length - 1]).toBe(0x77);
    expect(readWebmDuration(long)).toBe(0);

    const short = Uint8Array.from([...EBML_HEAD, 0x44, 0x89, 0x84, 0, 0, 0, 0]);
    expect(readWebmDuration(patchWebmDuration(short, 1500))).toBe(1500);
  });

  it("adds a Duration to the Segment Info when the recorder wrote none", () => {
    const recording = Uint8Array.from([
      ...EBML_HEAD, 0x18, 0x53, 0x80, 0x67, 0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
      0x15, 0x49, 0xa9, 0x66, 0x80 | INFO_BODY.length, ...INFO_BODY, ...CLUSTER,
    ]);
    const patched = patchWebmDuration(recording, 14500);
    expect(patched.length).toBe(recording.length + 11);
    expect(readWebmDuration(patched)).toBe(14500);
    const info = EBML_HEAD.length + 12;
    expect(patched[info + 4]).toBe(0x80 | (INFO_BODY.length + 11));
    expect(Array.from(patched.slice(info + 16, info + 16 + INFO_BODY.length))).toEqual(INFO_BODY);
    expect(Array.from(patched.slice(patched.length - CLUSTER.length))).toEqual(CLUSTER);
  });

  it("grows a known Segment size and leaves bytes without a place alone", () => {
    const body = [0x15, 0x49, 0xa9, 0x66, 0x80 | INFO_BODY.length, ...INFO_BODY];
    const known = Uint8Array.from([...EBML_HEAD, 0x18, 0x53, 0x80, 0x67, 0x40, body.length, ...body]);
    const patched = patchWebmDuration(known, 100);
    expect(patched[EBML_HEAD.length + 5]).toBe(body.length + 11);
    expect(readWebmDuration(patched)).toBe(100);

    const junk = Uint8Array.from([1, 2, 3, 0x44]);
    expect(Array.from(patchWebmDuration(junk, 5))).toEqual([1, 2, 3, 0x44]);
  });
});
