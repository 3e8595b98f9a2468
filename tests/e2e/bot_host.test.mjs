// A bot's own protocol client in the page, over the UDP bridge bound to 127.0.0.2, against the
// stand-in zone: it connects with a CRC trailer, logs in, passes the asset check and enters the
// arena. The main window's remote handle creates the hidden "bot-host" window, whose page shows
// its header, mirrors its state and answers a ping. Nothing is left open on the bridge.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { buildDir, gotoTestPage, invokeInPage, launchBrowser, openTestPage, startServer, startStandin, stopStandin } from "./harness.mjs";

const output = join(buildDir, "..", "e2e-output", "bot_host");

let folder;
let standin;
let standinAddr;
const standinLines = [];
let server;
let browser;
let page;
const errors = [];

before(async () => {
  mkdirSync(output, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "bot-host-"));
  writeFileSync(join(folder, "zone.cfg"), "[zone]\nname=Stand-in\n");
  writeFileSync(
    join(folder, "zone.script"),
    ["crc 2 0x5eed1234", "arena 1 Main", "player 7 1 0 Ann Red", `asset zone.cfg ${join(folder, "zone.cfg")}`, ""].join("\n"),
  );
  const started = startStandin(join(folder, "zone.script"), standinLines);
  standin = started.child;
  standinAddr = await started.ready;

  server = await startServer({ env: { HOME: folder, XDG_DATA_HOME: join(folder, "data") } });
  browser = await launchBrowser();
  page = await openTestPage(browser, server);
  page.on("pageerror", (err) => errors.push(err.message));
  await gotoTestPage(page, server);
  await page.waitForFunction(() => typeof window.__mountBotHostTest === "function");
  await page.evaluate(async () => {
    window.__bots = await window.__mountBotHostTest();
  });
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  await stopStandin(standin).catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function waitFor(what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test("a bot client connects over the bridge, logs in, passes the asset check and enters the arena", async () => {
  await page.evaluate((addr) => window.__bots.connectBot(addr, "Bot1", "127.0.0.2"), standinAddr);
  const events = await waitFor("the arena entry", async () => {
    const seen = await page.evaluate(() => window.__bots.botEvents());
    return seen.includes("ArenaEntered") ? seen : null;
  });
  assert.ok(standinLines.includes("login user=Bot1"), standinLines.join("\n"));
  assert.ok(standinLines.includes("file-request zone.cfg"), standinLines.join("\n"));
  assert.ok(!standinLines.includes("crc-mismatch"), standinLines.join("\n"));
  for (const type of ["Connected", "LoginResult", "DownloadProgress", "AssetReady", "ArenaEntered"]) assert.ok(events.includes(type), events.join(","));
  assert.equal(await page.evaluate(() => window.__bots.botState()), 4);

  await page.evaluate(() => window.__bots.disconnectBot());
  await waitFor("the stand-in's disconnect line", async () => standinLines.includes("disconnected"));
  const stats = await waitFor("the bridge to forget the socket", async () => {
    const answer = await invokeInPage(page, server, "udp_stats");
    return answer.status === 200 && answer.value.length === 0 ? answer : null;
  });
  assert.deepEqual(stats.value, []);
});

test("the remote handle creates the bot-host window, which mirrors its state and answers a ping", async () => {
  const launched = page.evaluate(
    (addr) => window.__bots.launch({ addr, serverPath: "/nonexistent/zone", preset: "hunt", sayThoughts: false }),
    standinAddr,
  );
  const hostPage = await waitFor("the bot-host page", async () => browser.context.pages().find((p) => p.url().includes("window=bothost")));
  await launched;
  const header = hostPage.getByText(/^bot host — swarm runs here, off the game window's thread · /);
  await header.waitFor({ timeout: 20000 });
  // The launch reached the window: its error comes back through the mirrored state.
  const state = await waitFor("the mirrored launch error", async () => {
    const s = await page.evaluate(() => window.__bots.hostState());
    return s.error ? s : null;
  });
  assert.equal(state.error, "No server.xml found at /nonexistent/zone/server.xml — check the server path.");
  assert.equal(state.status, "idle");
  await hostPage.getByText(/^error: No server.xml found/).waitFor({ timeout: 10000 });
  assert.equal(await page.evaluate(() => window.__bots.ping()), true);
  await hostPage.screenshot({ path: join(output, "bot-host-window.png") });
  await page.screenshot({ path: join(output, "test-page.png") });

  await page.evaluate(() => window.__bots.stop());
  await waitFor("the bridge to hold no socket", async () => {
    const answer = await invokeInPage(page, server, "udp_stats");
    return answer.status === 200 && answer.value.length === 0;
  });
  assert.deepEqual(errors, []);
});
