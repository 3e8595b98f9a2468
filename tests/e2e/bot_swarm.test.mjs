// Six bots through the main window's remote handle: the bot-host window loads a small walled
// zone from a server folder, waits for the stand-in's population answer, and starts its bots
// over the bridge from 127.0.0.2 upward. The stand-in gives every source address a zone of its
// own, grants the class each bot buys, binds and spawns a bot asking to play, and shows it an
// enemy. Every bot logs "PLAYING", moves away from its spawn and fires; stopping closes every
// socket and every bot says goodbye.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { buildDir, gotoTestPage, invokeInPage, launchBrowser, openTestPage, startServer, startStandin, stopStandin } from "./harness.mjs";

const output = join(buildDir, "..", "e2e-output", "bot_swarm");
const BOTS = 6;
const SPAWN = { x: 400, y: 300 };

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
  folder = mkdtempSync(join(tmpdir(), "bot-swarm-"));
  writeFileSync(join(folder, "listed.cfg"), "[zone]\nname=Stand-in\n");
  writeFileSync(
    join(folder, "zone.script"),
    ["crc 2 0x5eed1234", "arena 1 Main", "player 7 2 0 Ann Red", "self 5 1 Blue 2", `spawn ${SPAWN.x} ${SPAWN.y}`, "grant-skills", "repeat-updates 500", `asset listed.cfg ${join(folder, "listed.cfg")}`, ""].join("\n"),
  );
  const started = startStandin(join(folder, "zone.script"), standinLines, ["--clients"]);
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
  mkdirSync(join(folder, "srv"));
  for (const [name, bytes] of await page.evaluate(() => window.__bots.zoneFiles())) writeFileSync(join(folder, "srv", name), Buffer.from(bytes));
});

after(async () => {
  await page?.evaluate(() => window.__bots.stop()).catch(() => {});
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  await stopStandin(standin).catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function waitFor(what, check, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > deadline) {
      const state = await page.evaluate(() => window.__bots.hostState()).catch(() => null);
      throw new Error(`timed out waiting for ${what}\nhost: ${JSON.stringify(state)}\nstand-in: ${standinLines.filter((l) => !/player-update/.test(l)).slice(-40).join("\n")}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** The stand-in's lines by client: login name, updates and shots. */
function clientsSeen() {
  const byAddr = new Map();
  for (const line of standinLines) {
    const match = /^(127\.0\.0\.\d+:\d+) (.*)$/.exec(line);
    if (!match) continue;
    const client = byAddr.get(match[1]) ?? { user: "", updates: 0, shots: 0, disconnected: false };
    const note = match[2];
    if (note.startsWith("login user=")) client.user = note.slice("login user=".length);
    if (note.startsWith("player-update ")) client.updates++;
    if (note.startsWith("shot item=")) client.shots++;
    if (note === "disconnected") client.disconnected = true;
    byAddr.set(match[1], client);
  }
  return byAddr;
}

test("six bots launched through the remote handle play, move and fire on the stand-in zone, and stop", async () => {
  await page.evaluate(
    ({ addr, serverPath, count }) => window.__bots.launch({ addr, serverPath, preset: "hunt", count, sayThoughts: false }),
    { addr: standinAddr, serverPath: join(folder, "srv"), count: BOTS },
  );
  const aliases = Array.from({ length: BOTS }, (_, i) => `Bot${i + 1}`);
  const playing = await waitFor("every bot to log PLAYING", async () => {
    const state = await page.evaluate(() => window.__bots.hostState());
    return aliases.every((alias) => state.log.some((line) => line.includes(`${alias}: PLAYING`))) ? state : null;
  });
  assert.equal(playing.error, null);

  // Each bot shows the stand-in its own address, drives off its spawn and fires at the enemy.
  const fought = await waitFor("every bot to move and fire", async () => {
    const clients = [...clientsSeen().values()].filter((c) => aliases.includes(c.user));
    const state = await page.evaluate(() => window.__bots.hostState());
    const moved = state.bots.filter((b) => b.alive && Math.hypot(b.x - SPAWN.x, b.y - SPAWN.y) > 32);
    return clients.length === BOTS && clients.every((c) => c.updates > 20 && c.shots > 0) && moved.length === BOTS ? { clients, state } : null;
  });
  assert.deepEqual(fought.clients.map((c) => c.user).sort(), aliases);
  assert.ok(standinLines.some((line) => / shop-skill \d+$/.test(line)), "the bots buy their class");
  const hostPage = browser.context.pages().find((p) => p.url().includes("window=bothost"));
  await hostPage?.screenshot({ path: join(output, "bot-host-window.png") });
  await page.screenshot({ path: join(output, "test-page.png") });

  await page.evaluate(() => window.__bots.stop());
  await waitFor("every bot to disconnect", async () => [...clientsSeen().values()].filter((c) => aliases.includes(c.user) && c.disconnected).length === BOTS);
  await waitFor("the bridge to hold no socket", async () => {
    const answer = await invokeInPage(page, server, "udp_stats");
    return answer.status === 200 && answer.value.length === 0;
  });
  assert.deepEqual(errors, []);
});
