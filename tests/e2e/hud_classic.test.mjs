// The HUD's kill feed and death report, then the classic screen, in Chromium against the stand-in
// zone server: the stand-in reports the player killed by one of its players, the feed shows the
// line and the death report follows; "?legacyui" then swaps the modern HUD for the classic
// screen, whose canvas paints the radar, message area and notepad and whose menus open on a
// right click. Screenshots of each step are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { launchBrowser, startDirectoryStub, startServer, startStandin, stopStandin } from "./harness.mjs";
import { writeLevel } from "./playgroundFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT_HUD_CLASSIC ?? new URL("../../build/e2e-output/hud_classic", import.meta.url).pathname;

let folder;
let directory;
let standin;
const standinLines = [];
let server;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-hud-classic-"));
  const served = join(folder, "served");
  mkdirSync(served);
  mkdirSync(join(folder, "game"));
  await writeLevel(served, "arena.lvl");
  writeFileSync(join(served, "zone.cfg"), "LvlFile=arena.lvl\r\n[TeamInfo0]\r\nName=Red\r\n[TeamInfo1]\r\nName=Blue\r\n[Radar]\r\ncolorSelf=0x00FF00\r\n");
  writeFileSync(
    join(folder, "zone.script"),
    [
      "arena 2 Public",
      "player 7 1 1 Ann Blue",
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

async function waitForLine(what, match, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const line = standinLines.find((l) => (typeof match === "string" ? l === match : match.test(l)));
    if (line) return line;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; the stand-in printed:\n${standinLines.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

/** SC_VehicleDeath: kill type, victim player and vehicle, killer, four zero scores, position. */
function vehicleDeath(victim, killer) {
  const b = Buffer.alloc(22);
  b[0] = 15;
  b.writeUInt16LE(victim, 2);
  b.writeUInt16LE(victim, 4);
  b.writeUInt32LE(killer, 6);
  b.writeInt16LE(256, 18);
  b.writeInt16LE(256, 20);
  return `send ${b.toString("hex")}\n`;
}

test("a stand-in kill shows in the kill feed with the death report, then the classic screen replaces the HUD", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 1024, height: 640 });
  await page.goto(server.url);
  await page.evaluate((game) => {
    localStorage.setItem("active_view", "playground");
    localStorage.setItem("mvk2-last-alias", "E2E Pilot");
    localStorage.setItem("mzs_skip_game_files_modal", "true");
    localStorage.setItem("morvask_install_path", game);
  }, join(folder, "game"));
  await page.reload();

  const row = page.getByTestId("zone-row").filter({ hasText: "Stand-in Zone" });
  await row.waitFor();
  await row.dblclick();
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 });
  await waitForLine("the arena join", /^arena-join /);
  await page.getByTestId("hud-status").getByText("MENU").waitFor();

  // Ann kills the player: the feed names both, and the report card follows a second later.
  standin.stdin.write(vehicleDeath(30, 7));
  await page.getByTestId("kill-feed").getByText("E2E Pilot killed by Ann").waitFor();
  await page.screenshot({ path: join(outputDir, "1-kill-feed.png") });
  const report = page.getByTestId("death-report");
  await report.waitFor();
  assert.match(await report.textContent(), /DMG 0 · 0e by Ann/);
  assert.match(await report.textContent(), /10s Timeline/);
  await page.screenshot({ path: join(outputDir, "2-death-report.png") });
  await report.getByRole("button", { name: "Close" }).click();
  await report.waitFor({ state: "detached" });

  // "?legacyui" swaps the modern HUD for the classic screen: a 300 px radar at 1024 px.
  const input = page.getByTestId("chat-input");
  await input.click();
  await input.fill("?legacyui");
  await input.press("Enter");
  const classic = page.getByTestId("legacy-screen");
  await classic.waitFor({ timeout: 8000 }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "debug.png") });
    console.log(standinLines.join("\n"));
    throw err;
  });
  assert.equal(await classic.getAttribute("data-radar-side"), "300");
  await page.getByTestId("hud-overlay").waitFor({ state: "detached" });
  await page.waitForTimeout(300);
  // The radar is painted black and opaque in the bottom-right corner; the game view stays clear.
  const pixels = await classic.locator("canvas").evaluate((canvas) => {
    const ctx = canvas.getContext("2d");
    const at = (x, y) => [...ctx.getImageData(x, y, 1, 1).data];
    return { radar: at(canvas.width - 5, canvas.height - 5), game: at(200, 200), notepad: at(canvas.width - 80, 5) };
  });
  assert.equal(pixels.radar[3], 255);
  assert.equal(pixels.game[3], 0);
  assert.deepEqual(pixels.notepad, [255, 255, 255, 255]);
  await page.screenshot({ path: join(outputDir, "3-classic-screen.png") });

  // A right click in the message area opens its classic menu.
  await page.mouse.click(200, 600, { button: "right" });
  const menu = page.getByTestId("legacy-menu");
  await menu.getByText("Message Filters").waitFor();
  await page.screenshot({ path: join(outputDir, "4-classic-menu.png") });

  // The radar's slider dims the map and is kept with the classic layout.
  const dimming = classic.getByLabel("Map dimming");
  await dimming.evaluate((el) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, "0.4");
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
  assert.equal(await dimming.getAttribute("title"), "Map dimming: 40%");
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem("legacyUi.sizes"))).radarAlpha, 0.4);
  await page.screenshot({ path: join(outputDir, "5-map-dimmed.png") });

  assert.deepEqual(pageErrors, []);
  await page.close();
});
