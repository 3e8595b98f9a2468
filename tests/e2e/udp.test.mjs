// The UDP bridge from a page in Chromium: a socket to a local echo peer, a raw send body
// and the raw poll answer, as the front end's protocol client uses them.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createSocket } from "node:dgram";

import { invokeInPage, launchBrowser, openAppPage, startServer } from "./harness.mjs";

let server;
let browser;
let page;
let echo;

before(async () => {
  echo = createSocket("udp4");
  echo.on("message", (message, from) => echo.send(message, from.port, from.address));
  await new Promise((resolve) => echo.bind(0, "127.0.0.1", resolve));
  server = await startServer();
  browser = await launchBrowser();
  page = await openAppPage(browser, server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  echo?.close();
});

// Calls a command with a raw body from inside the page; answers bytes, JSON or { error }.
async function invokeRaw(command, bytes) {
  return page.evaluate(
    async ({ command, bytes, token }) => {
      const response = await fetch(`/ipc/${command}`, {
        method: "POST",
        headers: { "Content-Type": "application/octet-stream", "X-Ipc-Token": token, "X-Ipc-Window": "main" },
        body: new Uint8Array(bytes),
      });
      const value = await response.json();
      return response.ok ? { status: response.status, value } : { status: response.status, error: value };
    },
    { command, bytes, token: server.token },
  );
}

function frame(id, payload, statedLength = payload.length) {
  const out = Buffer.alloc(8 + payload.length);
  out.writeUInt32LE(id, 0);
  out.writeUInt32LE(statedLength, 4);
  Buffer.from(payload).copy(out, 8);
  return [...out];
}

async function pollUntilSomething(ids) {
  for (let i = 0; i < 500; i++) {
    const polled = await invokeInPage(page, server, "udp_poll", ids === undefined ? {} : { ids });
    assert.equal(polled.status, 200);
    if (polled.bytes.length > 0) return Buffer.from(polled.bytes);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  throw new Error("nothing came back");
}

test("a frame sent through the bridge comes back from the echo peer as a datagram record", async () => {
  const serverAddr = `127.0.0.1:${echo.address().port}`;
  const opened = await invokeInPage(page, server, "udp_open", { serverAddr });
  assert.deepEqual(opened, { status: 200, value: 1 });

  const before = Date.now();
  assert.deepEqual(await invokeRaw("udp_send", frame(1, [7, 8, 9])), { status: 200, value: null });
  const answer = await pollUntilSomething();
  assert.equal(answer.length, 20);
  assert.equal(answer[0], 0);
  assert.equal(answer.readUInt32LE(1), 1);
  const received = answer.readDoubleLE(5);
  assert.ok(received >= before - 1 && received <= Date.now() + 1, `${received}`);
  assert.equal(answer.readUInt32LE(13), 3);
  assert.deepEqual([...answer.subarray(17)], [7, 8, 9]);

  assert.deepEqual(await invokeInPage(page, server, "udp_stats"), { status: 200, value: [[1, 0, 0, false]] });
});

test("truncated frames, JSON bodies and empty id lists", async () => {
  const truncated = await invokeRaw("udp_send", [...frame(1, [1]), ...frame(1, [1, 2, 3, 4, 5], 6)]);
  assert.deepEqual(truncated, { status: 400, error: "udp_send: truncated frame" });
  const earlier = await pollUntilSomething([1]);
  assert.deepEqual([...earlier.subarray(17)], [1]);

  const json = await invokeInPage(page, server, "udp_send", { frames: [] });
  assert.deepEqual(json, { status: 400, error: "udp_send expects a raw body" });
  const none = await invokeInPage(page, server, "udp_poll", { ids: [] });
  assert.deepEqual(none, { status: 200, bytes: [] });

  assert.deepEqual(await invokeInPage(page, server, "udp_close_all"), { status: 200, value: 1 });
  const next = await invokeInPage(page, server, "udp_open", { serverAddr: `127.0.0.1:${echo.address().port}`, bindAddr: " " });
  assert.deepEqual(next, { status: 200, value: 2 });
  await invokeInPage(page, server, "udp_close", { id: 2 });
});
