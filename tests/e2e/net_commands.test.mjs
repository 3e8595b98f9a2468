// The network commands from a page in Chromium: the game client before and after a
// connection to a local UDP peer, a refused argument, the zone list file, a zone probe
// and the account login against local stubs.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createSocket } from "node:dgram";
import { createServer } from "node:http";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, openAppPage, startServer } from "./harness.mjs";

let server;
let browser;
let page;
let peer;
let account;
let folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "net-commands-"));
  // A zone peer: records datagrams and answers the population query with 7 players.
  peer = createSocket("udp4");
  peer.received = [];
  peer.on("message", (message, from) => {
    peer.received.push(message);
    if (message.length === 4 && message[0] === 0x2a) peer.send(Buffer.from([7, 0, 0, 0]), from.port, from.address);
  });
  await new Promise((resolve) => peer.bind(0, "127.0.0.1", resolve));
  account = createServer((request, response) => {
    let body = "";
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      if (body === JSON.stringify({ PasswordHash: "5f4dcc3b5aa765d61d8327deb882cf99", Username: "pilot" })) {
        response.writeHead(200, { "Content-Type": "application/json" });
        response.end(JSON.stringify({ Username: "pilot", TicketId: "T-9" }));
      } else {
        response.writeHead(404, "Not Found");
        response.end("x");
      }
    });
  });
  await new Promise((resolve) => account.listen(0, "127.0.0.1", resolve));
  server = await startServer({ env: { HOME: folder } });
  browser = await launchBrowser();
  page = await openAppPage(browser, server);
});

// The answer as {ok, value} or {ok, error}.
async function call(command, args = {}) {
  const answer = await invokeInPage(page, server, command, args);
  return answer.status === 200 ? { ok: true, value: answer.value } : { ok: false, error: answer.error };
}

after(async () => {
  await browser?.close();
  await server?.stop();
  peer?.close();
  account?.close();
  rmSync(folder, { recursive: true, force: true });
});

test("game commands before and after a connection", async () => {
  assert.deepEqual(await call("net_state"), { ok: true, value: "disconnected" });
  assert.deepEqual(await call("net_send_chat", { chatType: 0, message: "hi", recipient: "" }), {
    ok: false,
    error: "Chat failed: No socket",
  });
  const refused = await call("net_send_ball_pickup", { ballId: 256 });
  assert.equal(refused.ok, false);
  assert.doesNotMatch(refused.error, /No socket/);

  const addr = `127.0.0.1:${peer.address().port}`;
  assert.deepEqual(await call("net_connect", { addr }), { ok: true, value: null });
  assert.deepEqual(await call("net_state"), { ok: true, value: "connecting" });
  assert.deepEqual(await call("net_server_addr"), { ok: true, value: addr });
  const before = peer.received.length;
  assert.deepEqual(await call("net_send_chat", { chatType: 2, message: "hello", recipient: "" }), {
    ok: true,
    value: null,
  });
  const deadline = Date.now() + 5000;
  while (!peer.received.slice(before).some((d) => d.includes(Buffer.from("hello"))) && Date.now() < deadline)
    await new Promise((resolve) => setTimeout(resolve, 20));
  assert.ok(peer.received.slice(before).some((d) => d.includes(Buffer.from("hello"))));
  assert.deepEqual(await call("net_disconnect"), { ok: true, value: null });
  assert.deepEqual(await call("net_state"), { ok: true, value: "disconnected" });
});

test("zone list, probe and account login", async () => {
  const list = join(folder, "Morvask.lst");
  writeFileSync(list, 'Name,IP,Port,Active,x,Desc\r\n"A, B",10.0.0.1,2000,1,x,First\r\n');
  assert.deepEqual(await call("net_parse_zone_list", { filePath: list }), {
    ok: true,
    value: [{ name: "A, B", ip: "10.0.0.1", port: 2000, active: true, description: "First" }],
  });
  assert.deepEqual(await call("net_detect_zone_list"), { ok: true, value: null });

  const zonePort = peer.address().port - 1;
  const probed = await call("net_probe_zone_population", { zones: [["127.0.0.1", zonePort]] });
  assert.equal(probed.ok, true);
  assert.deepEqual(probed.value[0].slice(0, 3), ["127.0.0.1", zonePort, 7]);
  assert.deepEqual(await call("net_ping_zones", { zones: [["localhost", 1]] }), {
    ok: true,
    value: [["localhost", 1, 0, true]],
  });
  const badZones = await call("net_ping_zones", { zones: [["127.0.0.1", 4000, 1]] });
  assert.equal(badZones.ok, false);

  const url = `http://127.0.0.1:${account.address().port}/login`;
  const login = await call("net_account_login", { accountUrl: url, username: "pilot", password: "password", isHashed: false });
  assert.deepEqual(login, {
    ok: true,
    value: { username: "pilot", email: null, ticket_id: "T-9", date_created: null, last_accessed: null, permission: null },
  });
  assert.deepEqual(
    await call("net_account_login", { accountUrl: url, username: "pilot", password: "nope", isHashed: false }),
    { ok: false, error: "Invalid username or password (x)" },
  );
});
