// A whole zone session driven by the network commands from a page in Chromium against the
// stand-in zone server: connect, login, the asset check with a file download, arena join,
// a player update and the heartbeat that follows it, disconnect — every step seen by the
// page as "net-events" batches pushed by the program's event pump.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, openWindow, standinProgram, startServer, startStandin, stopStandin, subscribe } from "./harness.mjs";


let folder;
let game;
let zoneFile;
let standin;
let standinLines = [];
let standinAddr;
let server;
let browser;
let page;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "net-zone-"));
  game = join(folder, "game");
  mkdirSync(game);
  // Bytes that do not compress well, so the file travels as a chunked message.
  zoneFile = Buffer.alloc(6000);
  let x = 12345;
  for (let i = 0; i < zoneFile.length; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    zoneFile[i] = x >>> 24;
  }
  writeFileSync(join(folder, "zone.cfg"), zoneFile);
  writeFileSync(
    join(folder, "zone.script"),
    [
      "crc 2 0x5A5A0001",
      "login 0 Welcome",
      "arena 3 Main",
      "player 7 1 0 Ann red sq",
      `asset zone.cfg ${join(folder, "zone.cfg")}`,
      "",
    ].join("\n"),
  );
  const started = startStandin(join(folder, "zone.script"), standinLines);
  standin = started.child;
  standinAddr = await started.ready;

  server = await startServer({ env: { HOME: folder } });
  browser = await launchBrowser();
  page = await openWindow(browser, server, "main");
  await subscribe(page, server, "main", ["net-events"]);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await stopStandin(standin);
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function call(command, args = {}) {
  const answer = await invokeInPage(page, server, command, args);
  assert.equal(answer.status, 200, `${command}: ${answer.error}`);
  return answer.value;
}

// Every "net-events" payload the page received so far.
async function batches() {
  return page.evaluate(() => window.__received.filter((m) => m.event === "net-events").map((m) => m.payload));
}

async function waitFor(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

const eventsOf = async (type) => (await batches()).flat().filter((e) => e.type === type);
const waitForEvent = (type) => waitFor(`a ${type} event`, async () => ((await eventsOf(type)).length ? eventsOf(type) : null));
const waitForStandin = (pattern) =>
  waitFor(`stand-in line ${pattern}`, async () => standinLines.find((line) => pattern.test(line)));

test("a zone session from connect to disconnect arrives in the page as net-events", async () => {
  assert.equal(existsSync(standinProgram), true, "the stand-in zone server is built");
  assert.equal(await call("net_set_morvask_path", { path: game }), null);
  assert.equal(await call("net_connect", { addr: standinAddr }), null);
  await waitForEvent("Connected");
  await waitForStandin(/^connected conn_id=/);

  assert.equal(await call("net_login", { username: "Tester", ticket: "ticket-1" }), null);
  await waitForEvent("LoginResult");
  await waitForStandin(/^login user=Tester$/);

  // The listed file is missing from the game folder: it is requested, downloaded and on disk
  // with the listed CRC before AssetReady reaches the page.
  await waitForEvent("AssetReady");
  assert.deepEqual(readFileSync(join(game, "zone.cfg")), zoneFile);
  assert.match(server.stderr(), /Saved .*zone\.cfg \(6000 bytes, CRC32=\d+, MATCH\)/);
  await waitForStandin(/^file-request zone\.cfg$/);
  assert.ok((await eventsOf("DownloadProgress")).length > 0);
  const arenas = (await eventsOf("ArenaList")).at(-1);
  assert.ok(JSON.stringify(arenas).includes("Main"), JSON.stringify(arenas));
  const ready = await batches();
  const readyAt = ready.findIndex((batch) => batch.some((e) => e.type === "AssetReady"));
  const lastProgressAt = ready.findLastIndex((batch) => batch.some((e) => e.type === "DownloadProgress"));
  assert.ok(lastProgressAt <= readyAt, "the download finishes before the assets are ready");

  assert.equal(await call("net_join_arena", { arenaName: "Main" }), null);
  await waitForEvent("ArenaEntered");
  const entered = await waitForEvent("PlayerEnter");
  assert.ok(JSON.stringify(entered).includes("Ann"), JSON.stringify(entered));
  await waitForStandin(/^arena-join Main$/);
  assert.equal(await call("net_state"), "in_zone");

  const update = {
    energy: 500,
    health: 100,
    velocityX: 3,
    velocityY: 0,
    velocityZ: 0,
    positionX: 50,
    positionY: 60,
    positionZ: 0,
    yaw: 16,
    direction: 0,
    itemId: -1,
    activeEquip: [],
  };
  assert.equal(await call("net_send_player_update", update), null);
  await waitForStandin(/^player-update count=1$/);
  // No further update from the page: after 400 ms of silence the client keeps the player
  // in place with heartbeats of its own.
  await waitForStandin(/^player-update count=2$/);
  const silent = await waitFor("the heartbeat log line", async () =>
    /JS update stream silent (\d+)ms — stall heartbeat engaged/.exec(server.stderr()),
  );
  assert.ok(Number(silent[1]) >= 400, silent[0]);
  assert.ok((await eventsOf("PlayerUpdate")).length > 0, "the stand-in's player update reached the page");

  assert.equal(await call("net_disconnect"), null);
  await waitForStandin(/^disconnected$/);
  assert.equal(await call("net_state"), "disconnected");

  // Every pushed batch is an array of typed events.
  for (const batch of await batches()) {
    assert.ok(Array.isArray(batch) && batch.length > 0);
    for (const event of batch) assert.equal(Object.keys(event)[0], "type");
  }
});
