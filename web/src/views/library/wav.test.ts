import { describe, expect, it } from "vitest";
import { parseWavHeader, waveformPeaks } from "./wav";

function wav(opts: { channels: number; rate: number; bits: number; samples?: number[]; withData?: boolean; extraChunk?: boolean }): Uint8Array {
  const bytesPer = opts.bits / 8;
  const samples = opts.samples ?? [];
  const chunks: number[] = [];
  const u32 = (v: number) => [v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >>> 24) & 255];
  const u16 = (v: number) => [v & 255, (v >> 8) & 255];
  const tag = (t: string) => [...t].map((c) => c.charCodeAt(0));
  chunks.push(...tag("fmt "), ...u32(16), ...u16(1), ...u16(opts.channels), ...u32(opts.rate), ...u32(opts.rate * opts.channels * bytesPer), ...u16(opts.channels * bytesPer), ...u16(opts.bits));
  if (opts.extraChunk) chunks.push(...tag("LIST"), ...u32(3), 1, 2, 3, 0);
  if (opts.withData !== false) {
    const data = samples.flatMap((s) => (opts.bits === 16 ? u16(s & 0xffff) : [s & 255]));
    chunks.push(...tag("data"), ...u32(data.length), ...data);
  }
  return new Uint8Array([...tag("RIFF"), ...u32(4 + chunks.length), ...tag("WAVE"), ...chunks]);
}

describe("WAV header", () => {
  it("shows the format with duration 0 when there is no data chunk", () => {
    expect(parseWavHeader(wav({ channels: 2, rate: 22050, bits: 16, withData: false }))).toMatchObject({
      channels: 2,
      sampleRate: 22050,
      bitsPerSample: 16,
      duration: 0,
    });
  });

  it("finds the data chunk past other chunks (odd sizes padded) and gives the duration", () => {
    const info = parseWavHeader(wav({ channels: 1, rate: 4, bits: 8, samples: [128, 255, 0, 128, 128, 128, 128, 128], extraChunk: true }));
    expect(info.duration).toBe(2);
    expect(info.dataSize).toBe(8);
  });

  it.each([[new Uint8Array(4)], [new TextEncoder().encode("RIFF\0\0\0\0AVI LIST")]])("refuses what is not a WAVE file", (bytes) => {
    expect(() => parseWavHeader(bytes)).toThrow();
  });

  it("takes each bar's peak of channel 0", () => {
    const samples = [0, 0, 16384, 0, -32768, 0, 0, 0]; // stereo: channel 0 is every other sample
    const bytes = wav({ channels: 2, rate: 8000, bits: 16, samples });
    const peaks = waveformPeaks(bytes, parseWavHeader(bytes), 2);
    expect(peaks).toEqual([0.5, 1]);
  });
});
