// The stand-in zone server program that later end-to-end suites start: it announces its
// address, answers a connection request with SC_Initial as scripted, reports the
// connection on standard output and ends on "quit".
import { test } from "node:test";
import assert from "node:assert/strict";
import dgram from "node:dgram";
import { once } from "node:events";
import { createInterface } from "node:readline";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildDir, killGroup, spawnChild } from "./harness.mjs";

const program = `${buildDir}/tests/net/standin/standin_zone_server`;

// Hands out the program's output lines in order. Lines are queued from the start: the
// stand-in may report a connection before its answer datagram arrives here, and a line read
// while nobody waits must not be lost.
function lineQueue(input) {
  const queued = [];
  const waiting = [];
  createInterface({ input }).on("line", (line) => (waiting.length ? waiting.shift()(line) : queued.push(line)));
  return () => (queued.length ? Promise.resolve(queued.shift()) : new Promise((resolve) => waiting.push(resolve)));
}

test("stand-in zone server answers a connection request as scripted", { timeout: 60_000 }, async () => {
  const dir = mkdtempSync(join(tmpdir(), "standin-"));
  const script = join(dir, "zone.script");
  writeFileSync(script, "# no trailer, default login answer\ncrc 0 0\narena 2 Main\n");
  const child = spawnChild(program, ["--script", script], { stdio: ["pipe", "pipe", "inherit"] });
  const nextLine = lineQueue(child.stdout);
  try {
    const announced = await nextLine();
    const match = /^standin listening 127\.0\.0\.1:(\d+)$/.exec(announced);
    assert.ok(match, announced);

    const socket = dgram.createSocket("udp4");
    const request = Buffer.from([0, 1, 0, 0, 0, 4, 0xde, 0xad, 0xbe, 0xef, 0, 0, 0x01, 0xf0]);
    const reply = once(socket, "message");
    socket.send(request, Number(match[1]), "127.0.0.1");
    const [message] = await reply;
    socket.close();
    assert.equal(message.length, 21);
    assert.deepEqual([...message.subarray(0, 6)], [0, 2, 0xde, 0xad, 0xbe, 0xef]);
    assert.equal(message[10], 0, "trailer length as scripted");
    assert.equal(await nextLine(), `connected conn_id=${0xdeadbeef | 0}`);

    child.stdin.write("quit\n");
    const [code] = await once(child, "exit");
    assert.equal(code, 0);
  } finally {
    killGroup(child);
    rmSync(dir, { recursive: true, force: true });
  }
});
