// The "zpkParse" worker protocol: { id, buffer } in (the buffer moves to the worker);
// { id, zpk } out with the frames' pixel buffers handed over, or { id, error }.
import { ZPKParser, type ZpkSprite } from "../formats/zpk";

export interface ZpkParseRequest {
  id: number;
  buffer: ArrayBuffer;
}

export type ZpkParseResponse = { id: number; zpk: ZpkSprite } | { id: number; error: string };

/** Parses one request; `transfer` lists every distinct buffer the answer hands over. */
export function handleZpkParse(request: ZpkParseRequest): { response: ZpkParseResponse; transfer: ArrayBuffer[] } {
  try {
    const zpk = ZPKParser.parse(request.buffer);
    const transfer = new Set<ArrayBuffer>();
    for (const frame of zpk.frames) transfer.add(frame.pixels.buffer as ArrayBuffer);
    return { response: { id: request.id, zpk }, transfer: [...transfer] };
  } catch (err) {
    return { response: { id: request.id, error: err instanceof Error ? err.message : String(err) }, transfer: [] };
  }
}
