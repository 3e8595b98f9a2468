// The game HUD and menu in Chromium against the stand-in zone server: the modern HUD over a
// zone entered from the launcher, the active banner sent on arrival (the stand-in logs it), a score
// chart the stand-in sends shown on the ESC menu's charts page, a banner drawn in the banner
// editor sent to a ticked player (the stand-in logs it), and "Create Arena" joining a new
// arena after the second press. Screenshots of
// each step are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { launchBrowser, startDirectoryStub, startServer, startStandin, stopStandin } from "./harness.mjs";
import { writeLevel } from "./playgroundFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT_HUD ?? new URL("../../build/e2e-output/hud", import.meta.url).pathname;

let folder;
let directory;
let standin;
const standinLines = [];
let server;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-hud-"));
  const served = join(folder, "served");
  mkdirSync(served);
  mkdirSync(join(folder, "game"));
  await writeLevel(served, "arena.lvl");
  writeFileSync(join(served, "zone.cfg"), "LvlFile=arena.lvl\r\n[TeamInfo0]\r\nName=Red\r\n[TeamInfo1]\r\nName=Blue\r\n");
  writeFileSync(
    join(folder, "zone.script"),
    [
      "arena 2 Public",
      "player 7 1 0 Ann Red",
      "self 30 0 Red",
      `asset zone.cfg ${join(served, "zone.cfg")}`,
      `asset arena.lvl ${join(served, "arena.lvl")}`,
      "",
    ].join("\n"),
  );
  const started = startStandin(join(folder, "zone.script"), standinLines);
  standin = started.child;
  const port = Number((await started.ready).split(":")[1]);
  const zones = [{ Title: "Stand-in Zone", Description: "A test zone", PlayerCount: 2, Address: 0x0100007f, Port: port }];
  directory = await startDirectoryStub(() => zones);
  server = await startServer({ env: { HOME: folder, XDG_DATA_HOME: join(folder, "data"), MORVASK_URL_DIRECTORY: directory.url } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  directory?.close();
  await stopStandin(standin).catch(() => {});
  if (folder) rmSync(folder, { recursive: true, force: true });
});

/** Width and height from a JPEG's start-of-frame segment. */
function jpegSize(bytes) {
  for (let at = 2; at + 9 < bytes.length; ) {
    if (bytes[at] !== 0xff) throw new Error(`not a JPEG segment at ${at}`);
    const marker = bytes[at + 1];
    const length = bytes.readUInt16BE(at + 2);
    if (marker >= 0xc0 && marker <= 0xc2) return [bytes.readUInt16BE(at + 7), bytes.readUInt16BE(at + 5)];
    at += 2 + length;
  }
  throw new Error("no start-of-frame segment");
}

/** The zone's current-game chart (type 2, a "Flags" stat column) with one entry for Ann, as hex for the stand-in's "send". */
function scoreChartHex() {
  const columns = Buffer.alloc(128);
  columns.write("Flags");
  const values = Buffer.alloc(22 * 4);
  // vehicle deaths and kills, kill, death, assist and bonus points, kills, deaths, spare, play seconds, zone stats
  [1, 1, 40, 7, 5, 3, 4, 2, 0, 754, 2].forEach((v, i) => values.writeInt32LE(v, i * 4));
  return Buffer.concat([Buffer.from([45, 2]), columns, Buffer.from("Ann\0Red\0"), Buffer.alloc(2), values]).toString("hex");
}

async function waitForLine(what, match, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const line = standinLines.find((l) => (typeof match === "string" ? l === match : match.test(l)));
    if (line) return line;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; the stand-in printed:\n${standinLines.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

test("the HUD shows over the zone, the active banner goes out and the ESC menu creates an arena", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 1024, height: 640 });
  await page.goto(server.url);
  await page.evaluate((game) => {
    localStorage.setItem("active_view", "playground");
    localStorage.setItem("mvk2-last-alias", "E2E Pilot");
    localStorage.setItem("mzs_skip_game_files_modal", "true");
    localStorage.setItem("morvask_install_path", game);
    const red = Array.from({ length: 12 }, () => Array.from({ length: 18 }, () => "#FF0000"));
    const banner = { id: "banner_1_e2e", name: "E2E", pixels: red, width: 18, height: 12, scale: 1, createdAt: 1, updatedAt: 1 };
    localStorage.setItem("morvask-banner-storage", JSON.stringify({ state: { savedBanners: [banner], activeBannerId: banner.id }, version: 2 }));
  }, join(folder, "game"));
  await page.reload();

  const row = page.getByTestId("zone-row").filter({ hasText: "Stand-in Zone" });
  await row.waitFor();
  await row.dblclick();
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 });
  await waitForLine("the arena join", /^arena-join /);

  // The modern HUD: scores, the performance line and the status bar with its menu button.
  await page.getByTestId("hud-status").getByText("MENU").waitFor();
  await page.getByTestId("hud-perf").getByText(/fps/).waitFor();
  await page.screenshot({ path: join(outputDir, "1-modern-hud.png") });

  // The active banner reaches the zone in the wire form: 432 bytes, red as RGB565 0xF800.
  await waitForLine("the banner", "banner 432 first=63488");

  // ESC opens the menu; the charts page asks for the current game's chart and shows the one the zone sends.
  await page.locator("body").click({ position: { x: 500, y: 300 } });
  await page.keyboard.press("Escape");
  const menu = page.getByTestId("esc-menu");
  await menu.getByText("Main Menu").waitFor();
  await menu.getByText("Charts...").click();
  await waitForLine("the chart request", "chart-request 2");
  standin.stdin.write(`send ${scoreChartHex()}\n`);
  const chartRow = menu.getByTestId("chart-table").locator("tr").filter({ hasText: "Ann" });
  await chartRow.waitFor();
  assert.deepEqual(await chartRow.locator("td").allTextContents(), ["Ann", "Red", "48", "4", "2", "40", "7", "5", "3", "12:34", "2"]);
  await page.screenshot({ path: join(outputDir, "2-score-chart.png") });
  await page.keyboard.press("Escape");

  // The banner editor replaces the menu; a drawn banner goes to the player ticked in the list.
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "detached" });
  await page.getByTestId("player-row").filter({ hasText: "Ann" }).click();
  await page.locator("body").click({ position: { x: 500, y: 300 } });
  await page.keyboard.press("Escape");
  await menu.getByText("Game Functions...").click();
  await menu.getByText("Edit Banner...").click();
  const editor = page.getByTestId("banner-editor");
  await editor.getByTestId("banner-canvas").click({ position: { x: 5, y: 5 } });
  await editor.getByText("*unsaved").waitFor();
  await editor.getByRole("button", { name: "Send" }).click();
  await editor.getByRole("button", { name: "Yes" }).click();
  await editor.getByText("Sent to Ann").waitFor();
  await waitForLine("the banner sent to Ann", "banner-to 7 432");
  await page.screenshot({ path: join(outputDir, "3-banner-editor.png") });
  await editor.getByRole("button", { name: "Back" }).click();
  await editor.getByRole("button", { name: "Discard" }).click();

  // A new arena needs a second press of "Create & Join".
  await menu.getByText("Create Arena...").click();
  await menu.getByPlaceholder("e.g. Duel Night").fill("Duel");
  await menu.getByText("Create & Join").click();
  await menu.getByTestId("create-arena-message").getByText("\"Duel\" doesn't exist — press Create again to make it.").waitFor();
  await page.screenshot({ path: join(outputDir, "4-create-arena.png") });
  await menu.getByText("Create & Join").click();
  await menu.waitFor({ state: "detached" });
  await waitForLine("the new arena's join", "arena-join Duel");
  await page.screenshot({ path: join(outputDir, "5-arena-created.png") });

  // The option pages and the command reference walk back with ESC.
  await page.locator("body").click({ position: { x: 500, y: 300 } });
  await page.keyboard.press("Escape");
  await menu.getByText("Options...").click();
  await menu.getByText("Graphic Options...").click();
  await menu.getByText("Debug Overlays").waitFor();
  await page.screenshot({ path: join(outputDir, "6-graphic-options.png") });
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await menu.getByText("Command Reference...").click();
  await menu.getByTestId("command-reference").getByText("? Squad Commands").waitFor();
  await page.screenshot({ path: join(outputDir, "7-command-reference.png") });
  await page.keyboard.press("Escape");
  await page.keyboard.press("Escape");
  await menu.waitFor({ state: "detached" });

  // The full map exports the whole level as a JPEG of 48 × 32 tiles of 16 px.
  await page.locator("body").click({ position: { x: 500, y: 300 } });
  await page.keyboard.press("F3");
  const fullMap = page.getByTestId("full-map");
  await fullMap.waitFor();
  const download = page.waitForEvent("download");
  await fullMap.getByRole("button", { name: "Export Full Map" }).click();
  const file = await download;
  const saved = join(outputDir, file.suggestedFilename());
  await file.saveAs(saved);
  assert.equal(file.suggestedFilename(), "arena-render.jpg");
  assert.deepEqual(jpegSize(readFileSync(saved)), [768, 512]);
  await page.screenshot({ path: join(outputDir, "8-full-map.png") });
  await page.keyboard.press("Escape");
  await fullMap.waitFor({ state: "detached" });

  assert.deepEqual(pageErrors, []);
  await page.close();
});
