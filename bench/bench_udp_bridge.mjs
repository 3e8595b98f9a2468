// Datagrams per second through the UDP bridge as the front end drives it (batched raw
// udp_send, udp_poll until the echoes are back) from a page in Chromium over the loopback
// backend, beside a bare UDP echo round trip in Node on the same machine. Prints both rates
// and their ratio.
//
//   MORVASK_BUILD_DIR=build/bench node bench/bench_udp_bridge.mjs [seconds] [batch]

import { createSocket } from "node:dgram";

import { invokeInPage, launchBrowser, startServer } from "../tests/e2e/harness.mjs";

const seconds = Number(process.argv[2] ?? 3);
const batch = Number(process.argv[3] ?? 64);
const payloadSize = 64;

async function echoPeer() {
  const socket = createSocket("udp4");
  socket.on("message", (message, from) => socket.send(message, from.port, from.address));
  await new Promise((resolve) => socket.bind(0, "127.0.0.1", resolve));
  return socket;
}

// Bare round trips: send a batch, wait for all of its echoes, repeat.
async function bareRate(peer) {
  const client = createSocket("udp4");
  await new Promise((resolve) => client.bind(0, "127.0.0.1", resolve));
  const payload = Buffer.alloc(payloadSize, 7);
  let pending = 0;
  let wake = null;
  client.on("message", () => {
    if (--pending === 0 && wake) wake();
  });
  let done = 0;
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    pending = batch;
    const back = new Promise((resolve) => (wake = resolve));
    for (let i = 0; i < batch; i++) client.send(payload, peer.address().port, "127.0.0.1");
    await back;
    done += batch;
  }
  client.close();
  return done / seconds;
}

async function bridgeRate(page, server, peer) {
  const opened = await invokeInPage(page, server, "udp_open", { serverAddr: `127.0.0.1:${peer.address().port}` });
  const id = opened.value;
  return page.evaluate(
    async ({ id, token, seconds, batch, payloadSize }) => {
      const headers = (type) => ({ "Content-Type": type, "X-Ipc-Token": token, "X-Ipc-Window": "main" });
      const body = new Uint8Array(batch * (8 + payloadSize));
      const view = new DataView(body.buffer);
      for (let i = 0; i < batch; i++) {
        view.setUint32(i * (8 + payloadSize), id, true);
        view.setUint32(i * (8 + payloadSize) + 4, payloadSize, true);
      }
      const poll = JSON.stringify({ ids: [id] });
      let done = 0;
      const end = performance.now() + seconds * 1000;
      while (performance.now() < end) {
        await fetch("/ipc/udp_send", { method: "POST", headers: headers("application/octet-stream"), body });
        let back = 0;
        while (back < batch) {
          const answer = new Uint8Array(
            await (await fetch("/ipc/udp_poll", { method: "POST", headers: headers("application/json"), body: poll })).arrayBuffer(),
          );
          for (let p = 0; p < answer.length; ) {
            const length = new DataView(answer.buffer, p + 13, 4).getUint32(0, true);
            p += 17 + length;
            back++;
          }
        }
        done += batch;
      }
      return done / seconds;
    },
    { id, token: server.token, seconds, batch, payloadSize },
  );
}

const peer = await echoPeer();
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  const bare = await bareRate(peer);
  const bridged = await bridgeRate(page, server, peer);
  console.log(`bare UDP echo:        ${bare.toFixed(0)} datagrams/s`);
  console.log(`bridge from Chromium: ${bridged.toFixed(0)} datagrams/s (batches of ${batch}, ${payloadSize}-byte payloads)`);
  console.log(`ratio bridge/bare:    ${(bridged / bare).toFixed(3)}`);
} finally {
  await browser.close();
  await server.stop();
  peer.close();
}
