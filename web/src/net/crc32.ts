// CRC-32 (reflected polynomial 0xEDB88320): the plain checksum of downloaded files, and the
// seeded form whose low bytes trail every datagram once a connection turns the check on.

import { buf as crc32Of } from "crc-32";

export function crc32(bytes: Uint8Array): number {
  return crc32Of(bytes) >>> 0;
}

/** The checksum over the seed's four bytes (least significant first) and then the data. */
export function seededCrc32(seed: number, bytes: Uint8Array): number {
  const seedBytes = new Uint8Array([seed & 0xff, (seed >>> 8) & 0xff, (seed >>> 16) & 0xff, (seed >>> 24) & 0xff]);
  return crc32Of(bytes, crc32Of(seedBytes)) >>> 0;
}

/** The packet with the low `length` bytes of its checksum appended, most significant first. */
export function appendCrcTrailer(packet: Uint8Array, seed: number, length: number): Uint8Array {
  if (length <= 0 || length > 4) return packet;
  const crc = seededCrc32(seed, packet);
  const out = new Uint8Array(packet.length + length);
  out.set(packet);
  for (let i = 0; i < length; i++) out[packet.length + i] = (crc >>> (8 * (length - 1 - i))) & 0xff;
  return out;
}

/** The datagram without its trailer, or null when it is too short or the checksum differs. */
export function stripCrcTrailer(datagram: Uint8Array, seed: number, length: number): Uint8Array | null {
  if (length <= 0 || length > 4) return datagram;
  if (datagram.length < length) return null;
  const body = datagram.subarray(0, datagram.length - length);
  const crc = seededCrc32(seed, body);
  for (let i = 0; i < length; i++) {
    if (datagram[body.length + i] !== ((crc >>> (8 * (length - 1 - i))) & 0xff)) return null;
  }
  return body;
}
