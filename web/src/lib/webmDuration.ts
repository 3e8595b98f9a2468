// Writes the playing time into a WebM recording. Page recorders stream their output, so the
// Duration element (id 0x44 0x89) is missing or left at 0: an existing one (a 64-bit or 32-bit
// big-endian float, size byte 0x88 or 0x84) is overwritten; without one, a 64-bit Duration is
// added to the Segment Info element, whose size (and a known Segment size) grow to match.

const DURATION_ID = [0x44, 0x89];
const SEGMENT_ID = [0x18, 0x53, 0x80, 0x67];
const INFO_ID = [0x15, 0x49, 0xa9, 0x66];
const ADDED = 2 + 1 + 8;

function find(bytes: Uint8Array, id: number[], from = 0): number {
  outer: for (let i = from; i + id.length <= bytes.length; i++) {
    for (let k = 0; k < id.length; k++) if (bytes[i + k] !== id[k]) continue outer;
    return i;
  }
  return -1;
}

interface Vint {
  length: number;
  value: number;
  unknown: boolean;
}

function readVint(bytes: Uint8Array, at: number): Vint | null {
  const first = bytes[at];
  if (first === undefined || first === 0) return null;
  const length = Math.clz32(first) - 23;
  if (at + length > bytes.length) return null;
  let value = first & (0xff >> length);
  let allOnes = value === 0xff >> length;
  for (let k = 1; k < length; k++) {
    value = value * 256 + bytes[at + k];
    if (bytes[at + k] !== 0xff) allOnes = false;
  }
  return { length, value, unknown: allOnes };
}

function writeVint(bytes: Uint8Array, at: number, length: number, value: number): boolean {
  if (value >= 2 ** (7 * length) - 1) return false;
  let v = value;
  for (let k = length - 1; k >= 0; k--) {
    bytes[at + k] = v % 256;
    v = Math.floor(v / 256);
  }
  bytes[at] |= 0x80 >> (length - 1);
  return true;
}

/** A copy of the recording with its duration set to `ms`; unchanged when it has no place for it. */
export function patchWebmDuration(bytes: Uint8Array, ms: number): Uint8Array {
  const at = find(bytes, DURATION_ID);
  if (at >= 0 && (bytes[at + 2] === 0x88 || bytes[at + 2] === 0x84) && at + 3 + (bytes[at + 2] & 0x0f) <= bytes.length) {
    const out = bytes.slice();
    const view = new DataView(out.buffer, out.byteOffset + at + 3);
    if (out[at + 2] === 0x88) view.setFloat64(0, ms);
    else view.setFloat32(0, ms);
    return out;
  }
  return insertDuration(bytes, ms) ?? bytes.slice();
}

function insertDuration(bytes: Uint8Array, ms: number): Uint8Array | null {
  const segment = find(bytes, SEGMENT_ID);
  const info = find(bytes, INFO_ID, segment < 0 ? 0 : segment);
  if (segment < 0 || info < 0) return null;
  const segmentSize = readVint(bytes, segment + 4);
  const infoSize = readVint(bytes, info + 4);
  if (!segmentSize || !infoSize || infoSize.unknown) return null;
  const infoBody = info + 4 + infoSize.length;
  if (infoBody + infoSize.value > bytes.length) return null;
  const out = new Uint8Array(bytes.length + ADDED);
  out.set(bytes.subarray(0, infoBody));
  const element = new Uint8Array(ADDED);
  element.set([...DURATION_ID, 0x88]);
  new DataView(element.buffer).setFloat64(3, ms);
  out.set(element, infoBody);
  out.set(bytes.subarray(infoBody), infoBody + ADDED);
  if (!writeVint(out, info + 4, infoSize.length, infoSize.value + ADDED)) return null;
  if (!segmentSize.unknown && !writeVint(out, segment + 4, segmentSize.length, segmentSize.value + ADDED)) return null;
  return out;
}

/** The duration a recording states, in ms, or null when it states none. */
export function readWebmDuration(bytes: Uint8Array): number | null {
  const at = find(bytes, DURATION_ID);
  if (at < 0 || at + 3 > bytes.length) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset + at + 3);
  if (bytes[at + 2] === 0x88 && at + 11 <= bytes.length) return view.getFloat64(0);
  if (bytes[at + 2] === 0x84 && at + 7 <= bytes.length) return view.getFloat32(0);
  return null;
}
