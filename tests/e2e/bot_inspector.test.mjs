// The stand-alone bot inspector (?window=botinspect) of the served program: it polls the bot
// processes' snapshot files in the default server folder's "botlogs", lists the bots, opens a
// bot's inventory in both looks, and marks a feed whose newest file has gone quiet.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { buildDir, launchBrowser, startServer } from "./harness.mjs";

const output = join(buildDir, "..", "e2e-output", "bot_inspector");

let folder;
let botlogs;
let server;
let browser;
let page;
const errors = [];

const inventory = [
  { id: 11, qty: 1, innate: false, band: 1, name: "Pulse Rifle", cat: "white", on: false, ammo: 42 },
  { id: 12, qty: 1, innate: true, band: 1, name: "Fists", cat: "white", on: false },
  { id: 13, qty: 1, innate: false, band: 3, name: "Cloak", cat: "blue", on: true },
];

function writeSnapshot(group, ts, bots) {
  writeFileSync(join(botlogs, `osbots-g${group}.snap.json`), JSON.stringify({ ts, bots }));
}

before(async () => {
  mkdirSync(output, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "bot-inspector-"));
  botlogs = join(folder, "data", "com.delvik.morvask-zpk-studio", "server", "botlogs");
  mkdirSync(botlogs, { recursive: true });
  server = await startServer({ env: { HOME: folder, XDG_DATA_HOME: join(folder, "data") } });
  browser = await launchBrowser();
  page = await browser.context.newPage();
  page.on("pageerror", (err) => errors.push(err.message));
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test("the botinspect window shows the bots of the snapshot files and a bot's inventory", async () => {
  await page.goto(`${server.origin}/?window=botinspect#token=${server.token}`);
  await page.getByText("waiting for bot snapshots…").waitFor({ timeout: 20000 });

  const now = Date.now();
  writeSnapshot(0, now, [
    { alias: "Ada", alive: true, ghost: false, skill: "Marine", hp: 120, energy: 600, cash: 15000, team: 1, build: { setup: "rifleman" }, inventory },
    { alias: "Bo", alive: false, ghost: false, skill: null, hp: 0, energy: 0, cash: 0, team: 2, inventory: [] },
  ]);
  writeSnapshot(1, now, [{ alias: "Cy", alive: true, ghost: true, skill: "Medic", hp: 1, energy: 1, cash: 1, team: 1, inventory: [] }]);

  const aliases = page.getByTestId("bot-inspector-alias");
  await aliases.nth(2).waitFor({ timeout: 10000 });
  assert.deepEqual((await aliases.allTextContents()).sort(), ["Ada", "Bo", "Cy"]);
  await page.getByText("click a bot to inspect its inventory").waitFor();

  await page.getByTestId("bot-inspector-alias").filter({ hasText: "Ada" }).click();
  await page.getByText("Marine · rifleman").waitFor();
  const rows = page.getByTestId("bot-inventory-row");
  assert.equal(await rows.count(), 3);
  assert.deepEqual(await rows.allInnerTexts().then((t) => t.map((r) => r.replace(/\s+/g, " ").trim())), ["Pulse Rifle 42 1", "Fists —", "Cloak On 1"]);
  await page.screenshot({ path: join(output, "bot-inspector-modern.png") });

  await page.getByText("legacy ui").click();
  await page.getByText("new ui").waitFor();
  assert.deepEqual(await rows.allInnerTexts().then((t) => t.map((r) => r.replace(/\s+/g, " ").trim())), ["42 Pulse Rifle 1", "Fists -", "On Cloak 1"]);
  assert.equal(await page.evaluate(() => localStorage.getItem("botInspector.variant")), "legacy");
  await page.screenshot({ path: join(output, "bot-inspector-legacy.png") });

  // Files older than the back end's freshness window drop out; one 9 s old still counts but is stale.
  writeSnapshot(0, Date.now() - 9000, [{ alias: "Ada", alive: true, ghost: false, skill: "Marine", hp: 120, energy: 600, cash: 15000, team: 1, inventory }]);
  writeSnapshot(1, Date.now() - 60000, []);
  await page.getByText("feed stale — swarm exiting?").waitFor({ timeout: 10000 });
  assert.deepEqual(errors, []);
});
