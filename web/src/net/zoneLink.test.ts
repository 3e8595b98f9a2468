import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appendCrcTrailer } from "./crc32";
import { be, fakeZone } from "./testing/fakeZone";
import { ackCovers, coalescePlayerUpdates, CONNECT_TIMEOUT_REASON, isAhead, STALL_REASON, type BotEvent } from "./zoneLink";

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "debug").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const bytes = (d: Uint8Array) => [...d];

describe("connecting", () => {
  it("sends the request, resends it every 2.5 s, and gives up once at 12 s", async () => {
    const zone = await fakeZone();
    const id = zone.client.connectionId;
    expect(bytes(zone.sent[0])).toEqual([0, 1, 0, 0, 0, 4, ...be(id, 4), 0, 0, 1, 0xf0]);
    await vi.advanceTimersByTimeAsync(11999);
    expect(zone.sent.length).toBe(5);
    expect(zone.events).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await vi.advanceTimersByTimeAsync(1); // the event queue's zero-delay flush
    expect(zone.events).toEqual([{ type: "Disconnected", reason: CONNECT_TIMEOUT_REASON }]);
    expect(zone.client.state).toBe(0);
    expect(zone.closed).toBe(true);
    await vi.advanceTimersByTimeAsync(30000);
    expect(zone.events).toHaveLength(1);
  });

  it("accepts only its own SC_Initial and checks the CRC trailer from then on", async () => {
    const zone = await fakeZone();
    const id = zone.client.connectionId;
    zone.deliver([0, 2, ...be(id + 1, 4), 0, 0, 0, 9, 2, 0, 0, 0, 1, 0xf0, 0, 0]);
    expect(zone.client.state).toBe(1);
    await zone.accept(2, 0xcafebabe);
    expect(zone.client.state).toBe(2);
    expect(zone.events).toEqual([{ type: "Connected" }]);
    zone.sent.length = 0;
    zone.deliver([0, 6]); // echo request, trailer added by the fake server
    expect(bytes(zone.sent[0])).toEqual(bytes(appendCrcTrailer(new Uint8Array([0, 6]), 0xcafebabe, 2)));
    const wrong = appendCrcTrailer(new Uint8Array([0, 6]), 0xcafebabe, 2);
    wrong[3] ^= 1;
    zone.client.handleRawPacket(wrong);
    zone.client.handleRawPacket(new Uint8Array([0]));
    expect(zone.sent).toHaveLength(1);
  });

  it("reports a closed bridge socket and a server disconnect", async () => {
    const zone = await fakeZone();
    await zone.accept();
    zone.deliver([0, 5]);
    await vi.advanceTimersByTimeAsync(0);
    expect(zone.events.at(-1)).toEqual({ type: "Disconnected", reason: "Server disconnected" });
  });
});

describe("reliable streams", () => {
  it("orders around the wrap: 5 is ahead of 64500, an ack of 3 clears 65530..3", async () => {
    const cases: [number, number, boolean][] = [
      [5, 64500, true],
      [1000, 64500, false],
      [999, 64001, true],
      [6, 5, true],
      [4, 5, false],
    ];
    for (const [seq, expected, ahead] of cases) expect(isAhead(seq, expected), `${seq} vs ${expected}`).toBe(ahead);
    expect([65530, 65535, 0, 3].every((seq) => ackCovers(3, seq))).toBe(true);
    expect(ackCovers(3, 4)).toBe(false);

    const zone = await fakeZone();
    await zone.accept();
    const stream = zone.client.streams[0];
    stream.s2cExpected = 64500;
    zone.sent.length = 0;
    zone.deliver([0, 9, 0, 5, 4]);
    expect(stream.oosBuffer.has(5)).toBe(true);
    expect(zone.sent.map(bytes)).toEqual([
      [0, 21, 0, 5],
      [0, 17, ...be(64500, 2)],
    ]);

    stream.c2sNext = 65530;
    for (let i = 0; i < 10; i++) zone.client.sendReliable(new Uint8Array([12]));
    expect([...stream.pendingAcks.keys()]).toEqual([65530, 65531, 65532, 65533, 65534, 65535, 0, 1, 2, 3]);
    zone.deliver([0, 21, 0, 3]);
    expect(stream.pendingAcks.size).toBe(0);
    expect(stream.c2sConfirmed).toBe(3);
  });

  it("acknowledges a duplicate again and delivers it once", async () => {
    const zone = await fakeZone();
    await zone.accept();
    zone.sent.length = 0;
    zone.deliver([0, 9, 0, 0, 4]);
    zone.deliver([0, 9, 0, 0, 4]);
    await vi.advanceTimersByTimeAsync(0);
    expect(zone.sent.map(bytes)).toEqual([
      [0, 21, 0, 0],
      [0, 21, 0, 0],
    ]);
    expect(zone.events.filter((e) => e.type === "ArenaEntered")).toHaveLength(1);
  });

  it("resends after 1, 2, 4, 8, 8 s and ends the stalled channel at the tenth attempt", async () => {
    const zone = await fakeZone();
    await zone.accept();
    zone.client.sendReliable(new Uint8Array([12]));
    const resendTimes: number[] = [];
    const start = Date.now();
    let count = zone.sent.length;
    while (zone.client.state !== 0 && Date.now() - start < 120000) {
      await vi.advanceTimersByTimeAsync(50);
      const framed = zone.sent.slice(count).filter((d) => d[1] === 9);
      if (framed.length > 0) resendTimes.push(Date.now() - start);
      count = zone.sent.length;
    }
    await vi.advanceTimersByTimeAsync(1);
    const gaps = resendTimes.map((t, i) => t - (i === 0 ? 0 : resendTimes[i - 1]));
    expect(gaps.map((g) => Math.round(g / 1000))).toEqual([1, 2, 4, 8, 8, 8, 8, 8, 8, 8]);
    expect(zone.events.at(-1)).toEqual({ type: "Disconnected", reason: STALL_REASON });
  });

  it("resends an unanswered login after 11 s", async () => {
    const zone = await fakeZone();
    await zone.accept();
    zone.client.login("Bot1");
    const count = () => zone.sent.filter((d) => d[1] === 9 && d[4] === 1).length;
    await vi.advanceTimersByTimeAsync(11000);
    expect(count()).toBe(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(count()).toBe(2);
  });

  it("assembles chunked messages, unpacks clusters and skips a gap after 2.5 s", async () => {
    const zone = await fakeZone();
    await zone.accept();
    // A chunked ArenaMessage split in two chunks (total 9 bytes: type + payload).
    const message = [5, 3, 0, 0, 0, 0, 0x68, 0x69, 0];
    zone.deliver([0, 13, 0, 0, ...be(message.length, 4), ...message.slice(0, 4)]);
    zone.deliver([0, 13, 0, 1, ...message.slice(4)]);
    // A cluster of two inner packets: an ArenaEntered and a reliable SetBounty on stream 0.
    zone.deliver([0, 3, 1, 4, 9, 0, 9, 0, 2, 46, 7, 0, 5, 0]);
    await vi.advanceTimersByTimeAsync(0);
    expect(zone.events.slice(1)).toEqual([
      { type: "ArenaMessage", colour: 3, timer: 0, message: "hi" },
      { type: "ArenaEntered" },
      { type: "SetBounty", player_id: 7, bounty: 5 },
    ]);
    // Seq 3 is expected; 5 and 6 arrive; after 2.5 s the client skips to 5.
    zone.deliver([0, 9, 0, 5, 22]);
    zone.deliver([0, 9, 0, 6, 22]);
    await vi.advanceTimersByTimeAsync(2550);
    expect(zone.events.filter((e) => e.type === "ReliableGapSkipped")).toEqual([{ type: "ReliableGapSkipped", stream: 0, dropped: 2 }]);
    expect(zone.events.filter((e) => e.type === "GameReset")).toHaveLength(2);
    expect(zone.client.streams[0].s2cExpected).toBe(7);
  });

  it("drops a chunked message announced above 16 MiB", async () => {
    const zone = await fakeZone();
    await zone.accept();
    zone.deliver([0, 13, 0, 0, ...be(16 * 1024 * 1024 + 1, 4), 5]);
    expect(zone.client.streams[0].dataStream.active).toBe(false);
  });

  it("answers an out-of-order notice by resending what the server misses, at most every 250 ms", async () => {
    const zone = await fakeZone();
    await zone.accept();
    for (let i = 0; i < 3; i++) zone.client.sendReliable(new Uint8Array([12]));
    zone.sent.length = 0;
    zone.deliver([0, 17, 0, 1]);
    zone.deliver([0, 17, 0, 1]);
    expect(zone.sent.map((d) => d[3])).toEqual([0, 1]);
  });
});

describe("clock and keep-alive", () => {
  it("sends the state report as the keep-alive and counts a reply once per echoed tick", async () => {
    const zone = await fakeZone();
    await zone.accept();
    await vi.advanceTimersByTimeAsync(50);
    const report = zone.sent.find((d) => d[1] === 7)!;
    expect(report.length).toBe(40);
    expect(zone.keepalives).toEqual([[bytes(report), 1500]]);
    const view = new DataView(report.buffer);
    expect([view.getInt32(4), view.getInt32(8)]).toEqual([100, 100]);
    const tick = view.getUint16(2);
    // The reply arrives 30 ms after the report; the bridge stamped it 10 ms before it is handled.
    await vi.advanceTimersByTimeAsync(40);
    zone.deliver([0, 8, ...be(tick, 2), ...be(5000, 4), 0, 0], Date.now() - 10);
    zone.deliver([0, 8, ...be(tick, 2), ...be(5000, 4), 0, 0], Date.now());
    await vi.advanceTimersByTimeAsync(0);
    const pings = zone.events.filter((e) => e.type === "PingUpdate");
    expect(pings).toEqual([{ type: "PingUpdate", ping_ms: 30 }]);
    expect(zone.events.filter((e) => e.type === "ClockSync")).toEqual([{ type: "ClockSync", server_now_ms: 5015, rtt_ms: 30 }]);
  });
});

describe("event delivery", () => {
  it("keeps only each player's last update when a flush holds more than 64 events", () => {
    const events: BotEvent[] = [];
    for (let i = 0; i < 40; i++) events.push({ type: "PlayerUpdate", player_id: 1, position_x: i } as unknown as BotEvent);
    for (let i = 0; i < 25; i++) events.push({ type: "Chat", message: String(i) } as unknown as BotEvent);
    const kept = coalescePlayerUpdates(events);
    expect(kept).toHaveLength(26);
    expect(kept[0]).toMatchObject({ type: "PlayerUpdate", position_x: 39 });
  });

  it("delivers queued events together in a later task and survives a throwing listener", async () => {
    const zone = await fakeZone();
    const seen: string[] = [];
    zone.client.on(() => {
      throw new Error("boom");
    });
    zone.client.on((e) => seen.push(e.type));
    vi.spyOn(console, "error").mockImplementation(() => {});
    await zone.accept();
    expect(seen).toEqual(["Connected"]);
  });
});
