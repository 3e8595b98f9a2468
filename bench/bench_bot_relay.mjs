// Datagrams per second for 24 bot sockets in a worker, through the worker relay, the window's
// shared 16 ms poll and the UDP bridge, to an echo peer; beside a bare UDP echo with 24 Node
// sockets on the same machine. Each socket sends a batch and waits for its echoes.
//
//   MORVASK_BUILD_DIR=build/bench node bench/bench_bot_relay.mjs [seconds] [batch]

import { createSocket } from "node:dgram";

import { gotoTestPage, launchBrowser, openTestPage, startServer } from "../tests/e2e/harness.mjs";

const seconds = Number(process.argv[2] ?? 3);
const batch = Number(process.argv[3] ?? 8);
const clients = 24;

async function echoPeer() {
  const socket = createSocket("udp4");
  socket.on("message", (message, from) => socket.send(message, from.port, from.address));
  await new Promise((resolve) => socket.bind(0, "127.0.0.1", resolve));
  return socket;
}

async function bareRate(peer) {
  const sockets = await Promise.all(
    Array.from({ length: clients }, async (_, i) => {
      const s = createSocket("udp4");
      await new Promise((resolve) => s.bind(0, `127.0.0.${2 + i}`, resolve));
      return s;
    }),
  );
  const payload = Buffer.alloc(64, 7);
  let back = 0;
  let wake = null;
  for (const s of sockets) s.on("message", () => (++back, wake?.()));
  let done = 0;
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    back = 0;
    const want = clients * batch;
    for (const s of sockets) for (let i = 0; i < batch; i++) s.send(payload, peer.address().port, "127.0.0.1");
    // A lost datagram ends the round at its deadline, as in the relayed run.
    const deadline = Date.now() + 1000;
    while (back < want && Date.now() < deadline) await new Promise((resolve) => ((wake = resolve), setTimeout(resolve, 50)));
    done += back;
  }
  sockets.forEach((s) => s.close());
  return done / seconds;
}

const peer = await echoPeer();
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openTestPage(browser, server);
  await gotoTestPage(page, server);
  await page.waitForFunction(() => typeof window.__runBotRelayBench === "function");
  const bare = await bareRate(peer);
  const relayed = await page.evaluate(
    ({ addr, clients, seconds, batch }) => window.__runBotRelayBench(addr, clients, seconds, batch),
    { addr: `127.0.0.1:${peer.address().port}`, clients, seconds, batch },
  );
  console.log(`bare UDP echo, ${clients} sockets:         ${bare.toFixed(0)} datagrams/s`);
  console.log(`${clients} bot sockets via relay + bridge: ${relayed.toFixed(0)} datagrams/s (batches of ${batch} per socket, 64-byte payloads)`);
  console.log(`ratio relayed/bare:                ${(relayed / bare).toFixed(3)}`);
} finally {
  await browser.close();
  await server.stop();
  peer.close();
}
