// The parts of a WAV file the audio player shows: format, duration and a waveform.

export interface WavInfo {
  channels: number;
  sampleRate: number;
  bitsPerSample: number;
  /** Seconds; 0 when the file has no "data" chunk. */
  duration: number;
  dataOffset: number;
  dataSize: number;
}

const tag = (v: DataView, at: number) => String.fromCharCode(v.getUint8(at), v.getUint8(at + 1), v.getUint8(at + 2), v.getUint8(at + 3));

/** Reads the RIFF/WAVE header; throws when it is not one. */
export function parseWavHeader(bytes: Uint8Array): WavInfo {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 12 || tag(v, 0) !== "RIFF" || tag(v, 8) !== "WAVE") throw new Error("not a RIFF/WAVE file");
  let fmt: { channels: number; sampleRate: number; bitsPerSample: number } | null = null;
  let dataOffset = 0;
  let dataSize = 0;
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = tag(v, at);
    const size = v.getUint32(at + 4, true);
    const body = at + 8;
    if (id === "fmt ") {
      if (body + 16 > bytes.length) throw new Error("fmt chunk is cut short");
      fmt = { channels: v.getUint16(body + 2, true), sampleRate: v.getUint32(body + 4, true), bitsPerSample: v.getUint16(body + 14, true) };
    } else if (id === "data") {
      dataOffset = body;
      dataSize = Math.min(size, bytes.length - body);
      break;
    }
    at = body + size + (size & 1);
  }
  if (!fmt) throw new Error("no fmt chunk");
  const bytesPerSample = fmt.bitsPerSample / 8;
  const frameBytes = fmt.channels * bytesPerSample;
  const duration = dataSize > 0 && frameBytes > 0 && fmt.sampleRate > 0 ? dataSize / frameBytes / fmt.sampleRate : 0;
  return { ...fmt, duration, dataOffset, dataSize };
}

/** `bars` peaks (0..1) of channel 0's absolute samples, one per equal share of the data. */
export function waveformPeaks(bytes: Uint8Array, info: WavInfo, bars = 200): number[] {
  const peaks = new Array<number>(bars).fill(0);
  const sampleBytes = info.bitsPerSample / 8;
  const frameBytes = info.channels * sampleBytes;
  if (frameBytes <= 0 || info.dataSize <= 0 || ![1, 2, 3, 4].includes(sampleBytes)) return peaks;
  const frames = Math.floor(info.dataSize / frameBytes);
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const read = (at: number): number => {
    switch (sampleBytes) {
      case 1:
        return (v.getUint8(at) - 128) / 128;
      case 2:
        return v.getInt16(at, true) / 32768;
      case 3: {
        const raw = v.getUint8(at) | (v.getUint8(at + 1) << 8) | (v.getInt8(at + 2) << 16);
        return raw / 8388608;
      }
      default:
        return v.getInt32(at, true) / 2147483648;
    }
  };
  for (let bar = 0; bar < bars; bar++) {
    const from = Math.floor((bar * frames) / bars);
    const to = Math.floor(((bar + 1) * frames) / bars);
    let peak = 0;
    for (let f = from; f < to; f++) peak = Math.max(peak, Math.abs(read(info.dataOffset + f * frameBytes)));
    peaks[bar] = Math.min(1, peak);
  }
  return peaks;
}

export function formatTime(seconds: number): string {
  const s = Math.max(0, Math.floor(Number.isFinite(seconds) ? seconds : 0));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}
