// The page's network controller against the stand-in zone server: it connects, logs in,
// waits for the zone's files and joins the arena on its own, and the client session over it
// shows the roster and the chat lines the zone sends.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { gotoTestPage, invokeInPage, launchBrowser, openTestPage, startServer, startStandin, stopStandin } from "./harness.mjs";


let folder;
let standin;
let standinAddr;
const standinLines = [];
let server;
let browser;
let page;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "net-session-"));
  mkdirSync(join(folder, "game"));
  writeFileSync(join(folder, "zone.cfg"), "[zone]\nname=Stand-in\n");
  writeFileSync(
    join(folder, "zone.script"),
    [
      "arena 2 Main",
      "player 7 1 0 Ann Red",
      "player 8 1 1 Bob Blue",
      `asset zone.cfg ${join(folder, "zone.cfg")}`,
      "",
    ].join("\n"),
  );
  const started = startStandin(join(folder, "zone.script"), standinLines);
  standin = started.child;
  standinAddr = await started.ready;

  server = await startServer({ env: { HOME: folder } });
  browser = await launchBrowser();
  page = await openTestPage(browser, server);
  await gotoTestPage(page, server);
  await page.waitForFunction(() => typeof window.__mountNetSessionTest === "function");
  await page.evaluate(async () => {
    window.__netSession = await window.__mountNetSessionTest();
  });
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await stopStandin(standin);
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const session = (expression) => page.evaluate(expression);

async function waitFor(what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

test("the controller joins the stand-in's arena and the session shows its roster and chat", async () => {
  await page.evaluate((addr) => window.__netSession.connectAndJoin(addr, "Pilot", "Main"), standinAddr);
  await waitFor("the arena entry", async () => (await session(() => window.__netSession.state())) === "in_zone");
  await waitFor("the stand-in's join line", async () => standinLines.includes("arena-join Main"));
  assert.ok(standinLines.includes("login user=Pilot"), standinLines.join("\n"));
  assert.deepEqual(await invokeInPage(page, server, "net_state"), { status: 200, value: "in_zone" });

  const roster = await waitFor("a roster with both players", async () => {
    const published = await session(() => window.__netSession.roster());
    return published && published.summary.players.length >= 2 ? published : null;
  });
  const seen = roster.summary.players.map((p) => [p.alias, p.teamName, p.playerId]).sort();
  assert.deepEqual(seen, [
    ["Ann", "Red", 7],
    ["Bob", "Blue", 8],
  ]);

  // A public line, a team line and a line the session drops ("*" starts a command echo).
  standin.stdin.write("chat 0 Ann hello pilots\nchat 0 Bob *secret\nchat 3 Bob hold the flag\n");
  const lines = await waitFor("both chat lines", async () => {
    const shown = await session(() => window.__netSession.chatLines());
    return shown.some((l) => l.text === "Bob> hold the flag") ? shown : null;
  });
  assert.deepEqual(
    lines.filter((l) => l.channel === "public" || l.channel === "team").map((l) => [l.channel, l.text]),
    [
      ["public", "Ann> hello pilots"],
      ["team", "Bob> hold the flag"],
    ],
  );

  await session(() => window.__netSession.disconnect());
  await waitFor("the stand-in's disconnect line", async () => standinLines.includes("disconnected"));
});
