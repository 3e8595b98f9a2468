// Fixed-width text fields of the binary formats: read up to the first NUL as UTF-8, written
// NUL-padded and cut on whole UTF-8 characters.

const utf8Decoder = new TextDecoder("utf-8");
const utf8Encoder = new TextEncoder();

/** Text of `width` bytes at `offset`, up to the first NUL. */
export function readFixedText(bytes: Uint8Array, offset: number, width: number): string {
  const end = Math.min(bytes.length, offset + width);
  let stop = offset;
  while (stop < end && bytes[stop] !== 0) stop++;
  return utf8Decoder.decode(bytes.subarray(offset, stop));
}

/** The UTF-8 bytes of `text`, cut at the last whole character that fits in `maxBytes`. */
export function encodeTextCut(text: string, maxBytes: number): Uint8Array {
  const encoded = utf8Encoder.encode(text);
  if (encoded.length <= maxBytes) return encoded;
  let cut = Math.max(0, maxBytes);
  // Step back over continuation bytes (10xxxxxx) so no character is split.
  while (cut > 0 && (encoded[cut] & 0xc0) === 0x80) cut--;
  return encoded.subarray(0, cut);
}

/** Writes `text` into a NUL-padded field; at most width − 1 bytes of text, so a NUL always ends it. */
export function writeFixedText(bytes: Uint8Array, offset: number, text: string, width: number): void {
  if (width <= 0) return;
  const encoded = encodeTextCut(text, width - 1);
  bytes.fill(0, offset, offset + width);
  bytes.set(encoded, offset);
}

/** Single-byte text (one character per byte, low 8 bits), as the level files store names. */
export function readByteText(bytes: Uint8Array, offset: number, width: number): string {
  const end = Math.min(bytes.length, offset + width);
  let out = "";
  for (let i = offset; i < end && bytes[i] !== 0; i++) out += String.fromCharCode(bytes[i]);
  return out;
}

export function writeByteText(bytes: Uint8Array, offset: number, text: string, width: number): void {
  bytes.fill(0, offset, offset + width);
  const n = Math.min(text.length, width);
  for (let i = 0; i < n; i++) bytes[offset + i] = text.charCodeAt(i) & 0xff;
}
