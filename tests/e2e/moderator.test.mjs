// Weapon testing and moderator commands in Chromium against the loopback backend. Offline: the
// player leaves spectating, takes the zone's rifle, edits it in the weapon-test panels (the edit
// stays in the zone's items), spawns three dummies with "*spawndummy 3", orders them from the order
// bar and lists them in the bot debug table, and records a gameplay
// trace that lands as JSON Lines in the download folder. Connected to the stand-in zone server, a
// targeted ":bob:*kill" reaches the server as a private message. Screenshots of each step are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, startDirectoryStub, startServer, startStandin, stopStandin } from "./harness.mjs";
import { writeLevel, writeZone, ZONE_WEAPON } from "./playgroundFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT_MODERATOR ?? new URL("../../build/e2e-output/moderator", import.meta.url).pathname;

let folder;
let downloads;
let gameFolder;
let cfgPath;
let server;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-moderator-"));
  const zoneFolder = join(folder, "zone");
  gameFolder = join(folder, "game");
  downloads = join(folder, "downloads");
  for (const dir of [zoneFolder, gameFolder, downloads]) mkdirSync(dir);
  cfgPath = await writeZone(zoneFolder, gameFolder);
  server = await startServer({ env: { HOME: folder, XDG_DATA_HOME: join(folder, "data"), XDG_DOWNLOAD_DIR: downloads } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function say(page, line) {
  await page.keyboard.press("Enter");
  const input = page.getByTestId("chat-input");
  await input.fill(line);
  await input.press("Enter");
}

const chatLine = (page, text) => page.getByTestId("play-chat").getByText(text, { exact: false }).first();

/** The number box (not the slider) labelled `label` inside `scope`. */
const box = (scope, label) => scope.locator(`input[aria-label="${label}"]:not([type="range"])`).first();

test("the equipped weapon is edited in the panels, dummies are spawned and a trace is recorded to the download folder", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 1280, height: 760 });
  await page.goto(server.url);
  await page.evaluate(
    ({ cfg, game }) => {
      localStorage.setItem("active_view", "playground");
      localStorage.setItem("playground_recent_cfgs", JSON.stringify([cfg]));
      localStorage.setItem("morvask_install_path", game);
      localStorage.setItem("lvl_blo_directory", game);
    },
    { cfg: cfgPath, game: gameFolder },
  );
  await page.reload();
  await page.getByRole("option", { name: /^arena\b/ }).dblclick();
  await page.getByTestId("playground-game").waitFor({ timeout: 90000 });
  await page.getByTestId("hud-status").waitFor({ timeout: 90000 }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "failed-entry.png") });
    throw new Error(`${err.message}\npage errors: ${pageErrors.join("\n")}`);
  });

  // Out of spectating, with the HUD hidden, the weapon list equips the zone's rifle and the physics panel edits it.
  await page.locator("body").click({ position: { x: 640, y: 400 } });
  await page.keyboard.press("F9");
  await page.keyboard.press("F1");
  const selector = page.getByTestId("panel-selector");
  await selector.waitFor();
  await selector.getByTitle("Weapons [6]").click();
  await page.getByTestId("tool-panel-weapons").getByText(ZONE_WEAPON.name).click();
  await selector.getByTitle("Physics [1]").click();
  const physics = page.getByTestId("tool-panel-physics");
  await physics.waitFor({ timeout: 10000 }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "failed-physics.png") });
    throw new Error(`${err.message}\nchat: ${await page.getByTestId("play-chat").textContent()}`);
  });
  assert.equal(await box(physics, "Muzzle Vel").inputValue(), "2000");
  await box(physics, "Gravity").fill("15000");
  await physics.getByText("H. Friction").waitFor();
  assert.equal(await physics.getByTestId("friction-word").textContent(), "none");
  await page.screenshot({ path: join(outputDir, "1-physics-panel.png") });

  // Another panel and back: the edit stayed in the zone's items.
  await selector.getByTitle("Timing [2]").click();
  await page.getByTestId("tool-panel-timing").waitFor();
  await selector.getByTitle("Weapons [6]").click();
  const list = page.getByTestId("tool-panel-weapons");
  await list.getByText(ZONE_WEAPON.name).waitFor();
  await list.getByText("grav:15000").waitFor();
  await page.screenshot({ path: join(outputDir, "2-weapon-list.png") });
  await selector.getByTitle("Physics [1]").click();
  assert.equal(await box(page.getByTestId("tool-panel-physics"), "Gravity").inputValue(), "15000");

  // Three dummies join.
  await say(page, "*spawndummy 3");
  await page.waitForFunction(() => document.querySelector('[data-testid="play-chat"]')?.textContent.match(/has joined the/g)?.length >= 3, null, { timeout: 10000 });
  await say(page, "*dummy info");
  await chatLine(page, "[2] ").waitFor();

  // Selected bots get the order bar; Shift+F3 lists every bot's brain.
  await say(page, "*select all");
  const bar = page.getByTestId("bot-order-bar");
  await bar.getByText("3 selected").waitFor();
  await bar.getByRole("button", { name: "Hold" }).click();
  await page.keyboard.press("Shift+F3");
  const debug = page.getByTestId("bot-ai-debug");
  await debug.getByText("Bot AI Debug (F3)").waitFor();
  assert.equal(await debug.locator("tbody tr").count(), 3);
  assert.equal(await debug.locator("tbody tr").first().locator("td").nth(3).textContent(), "hold");
  await page.screenshot({ path: join(outputDir, "3-dummies.png") });
  await bar.getByRole("button", { name: "Deselect" }).click();
  await bar.waitFor({ state: "detached" });

  // A trace: started, sampled, stopped and written to the download folder.
  await say(page, "*record");
  await chatLine(page, "Recording STARTED").waitFor();
  await page.waitForTimeout(450);
  await say(page, "*record");
  await chatLine(page, "Recording STOPPED — saved").waitFor({ timeout: 10000 });
  const files = readdirSync(downloads).filter((f) => /^record-.*\.jsonl$/.test(f));
  assert.equal(files.length, 1, `files: ${readdirSync(downloads)}`);
  const lines = readFileSync(join(downloads, files[0]), "utf8").trimEnd().split("\n").map((l) => JSON.parse(l));
  assert.equal(lines[0].k, "hdr");
  assert.equal(lines[1].k, "inv");
  assert.ok(lines.filter((l) => l.k === "s").length >= 3, JSON.stringify(lines.map((l) => l.k)));
  assert.deepEqual(lines.at(-1), { t: lines.at(-1).t, k: "end", lines: lines.length - 1 });
  await page.screenshot({ path: join(outputDir, "4-trace-recorded.png") });

  assert.deepEqual(pageErrors, []);
  await page.close();
});

test("connected, a targeted kill of a player goes to the zone as a private message", async () => {
  const zoneDir = join(folder, "online");
  const served = join(zoneDir, "served");
  mkdirSync(served, { recursive: true });
  mkdirSync(join(zoneDir, "game"));
  await writeLevel(served, "arena.lvl");
  writeFileSync(join(served, "zone.cfg"), "LvlFile=arena.lvl\r\n[TeamInfo0]\r\nName=Red\r\n");
  writeFileSync(
    join(zoneDir, "zone.script"),
    ["arena 2 Public", "player 7 1 0 bob Red", "self 30 0 Red", `asset zone.cfg ${join(served, "zone.cfg")}`, `asset arena.lvl ${join(served, "arena.lvl")}`, ""].join("\n"),
  );
  const standinLines = [];
  const started = startStandin(join(zoneDir, "zone.script"), standinLines);
  const port = Number((await started.ready).split(":")[1]);
  const directory = await startDirectoryStub(() => [{ Title: "Stand-in Zone", Description: "A test zone", PlayerCount: 2, Address: 0x0100007f, Port: port }]);
  const online = await startServer({ env: { HOME: zoneDir, XDG_DATA_HOME: join(zoneDir, "data"), MORVASK_URL_DIRECTORY: directory.url } });
  try {
    const page = await browser.context.newPage();
    page.on("pageerror", (err) => pageErrors.push(err.message));
    await page.setViewportSize({ width: 960, height: 600 });
    await page.goto(online.url);
    await page.evaluate((game) => {
      localStorage.setItem("active_view", "playground");
      localStorage.setItem("mvk2-last-alias", "E2E Mod");
      localStorage.setItem("mzs_skip_game_files_modal", "true");
      localStorage.setItem("morvask_install_path", game);
    }, join(zoneDir, "game"));
    await page.reload();
    await page.getByTestId("zone-row").filter({ hasText: "Stand-in Zone" }).dblclick();
    await page.getByTestId("playground-game").waitFor({ timeout: 90000 });
    await waitFor(() => standinLines.some((l) => l.startsWith("arena-join ")), standinLines);
    await page.getByTestId("spectator-banner").waitFor();

    await say(page, ":bob:*kill");
    await waitFor(() => standinLines.includes("chat 2 *kill"), standinLines);
    await page.getByTestId("play-chat").getByText("-> bob: *kill").waitFor();
    await say(page, "*  hello mods");
    await waitFor(() => standinLines.includes("chat 0 *  hello mods"), standinLines);
    await page.getByTestId("play-chat").getByText("[ModChat] [E2E Mod]> hello mods").waitFor();
    await page.screenshot({ path: join(outputDir, "5-online-targeted.png") });
    assert.deepEqual(pageErrors, []);
    await page.close();
  } finally {
    await online.stop().catch(() => {});
    directory.close();
    await stopStandin(started.child);
  }
});

async function waitFor(check, lines, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out; the stand-in printed:\n${lines.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}
