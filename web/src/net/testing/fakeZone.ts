// A BrowserClient on fake time over a fake bridge socket: the test sees every datagram the
// client sends and hands it datagrams as the server would.
import { vi } from "vitest";
import { noAssetCache, type AssetCache } from "../botAssetCache";
import { BrowserClient, type BotEvent } from "../browserClient";
import { appendCrcTrailer } from "../crc32";
import type { UdpHandlers } from "../nativeUdp";

export interface FakeZone {
  client: BrowserClient;
  sent: Uint8Array[];
  events: BotEvent[];
  /** Delivers a datagram, stamped with the current epoch time unless told otherwise. */
  deliver(bytes: number[] | Uint8Array, arrivalEpochMs?: number): void;
  keepalives: [number[], number][];
  closed: boolean;
  /** Completes the handshake: SC_Initial with this CRC setup. */
  accept(crcLen?: number, seed?: number): Promise<void>;
  /** A server packet wrapped as reliable on stream 0 with the next sequence number. */
  reliable(payload: number[] | Uint8Array): void;
  sentTypes(): string[];
}

export function be(n: number, bytes: number): number[] {
  const out: number[] = [];
  for (let i = bytes - 1; i >= 0; i--) out.push(Math.floor(n / 2 ** (8 * i)) & 0xff);
  return out;
}

export function le(n: number, bytes: number): number[] {
  return be(n, bytes).reverse();
}

export async function fakeZone(options: { assetCache?: AssetCache } = {}): Promise<FakeZone> {
  let handlers: UdpHandlers | null = null;
  const sent: Uint8Array[] = [];
  const keepalives: [number[], number][] = [];
  let crc = { len: 0, seed: 0 };
  let serverSeq = 0;
  const zone: FakeZone = {
    client: new BrowserClient({
      now: () => Date.now(),
      epochNow: () => Date.now(),
      random: () => 0.5,
      pageHidden: () => false,
      assetCache: options.assetCache ?? noAssetCache,
      openUdp: async (_addr, _bind, h) => {
        handlers = h;
        return {
          send: (b: Uint8Array) => sent.push(b.slice()),
          setKeepalive: (b: Uint8Array, ms: number) => keepalives.push([[...b], ms]),
          close: () => {
            zone.closed = true;
          },
        };
      },
    }),
    sent,
    events: [],
    keepalives,
    closed: false,
    deliver(bytes, at) {
      let d = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
      if (crc.len > 0) d = appendCrcTrailer(d, crc.seed, crc.len);
      handlers!.onMessage(d, at ?? Date.now());
    },
    async accept(crcLen = 0, seed = 0) {
      const id = zone.client.connectionId;
      zone.deliver([0, 2, ...be(id, 4), ...be(seed, 4), crcLen, 0, ...be(496, 4), 0, 0]);
      crc = { len: crcLen, seed };
      await vi.advanceTimersByTimeAsync(0);
    },
    reliable(payload) {
      const seq = serverSeq++;
      zone.deliver([0, 9, seq >> 8, seq & 0xff, ...payload]);
    },
    sentTypes: () => sent.map((d) => (d[0] === 0 ? `sys${d[1]}` : `game${d[0]}`)),
  };
  zone.client.on((e) => zone.events.push(e));
  zone.client.connect("native-udp", "127.0.0.1:5000", "127.0.0.2");
  await vi.advanceTimersByTimeAsync(0);
  return zone;
}
