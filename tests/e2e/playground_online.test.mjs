// The playground online in Chromium against the stand-in zone server: a zone of the directory
// is entered from the launcher, its files are downloaded and its level loads, a chat line is
// answered by a player the stand-in plays, the player joins the game and goes back to
// spectating, each switch confirmed by the server, and the director panel steps to the next
// player. A screenshot of each step is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, startDirectoryStub, startServer, startStandin, stopStandin } from "./harness.mjs";
import { writeLevel } from "./playgroundFixtures.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT_ONLINE ?? new URL("../../build/e2e-output/playground-online", import.meta.url).pathname;

let folder;
let directory;
let directoryZones = [];
let standin;
let standinAddr;
const standinLines = [];
let server;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-playground-online-"));
  const served = join(folder, "served");
  mkdirSync(served);
  mkdirSync(join(folder, "game"));
  await writeLevel(served, "arena.lvl");
  // One door among the map objects.
  writeFileSync(join(served, "zone.lio"), '1,v25,4,"Gate",160,160,32,48,0,-1,1,2,3,4,500,7,1,0,None,None,3,0,-5,6,7,100,uiwav,open,1,0,None,None,0,0\n');
  writeFileSync(join(served, "zone.cfg"), "LvlFile=arena.lvl\r\nLioFile=zone.lio\r\n[TeamInfo0]\r\nName=Red\r\n[TeamInfo1]\r\nName=Blue\r\n");
  writeFileSync(
    join(folder, "zone.script"),
    [
      "arena 2 Public",
      "player 7 1 0 Ann Red",
      "self 30 0 Red",
      "answer Ann",
      `asset zone.cfg ${join(served, "zone.cfg")}`,
      `asset arena.lvl ${join(served, "arena.lvl")}`,
      `asset zone.lio ${join(served, "zone.lio")}`,
      "",
    ].join("\n"),
  );
  const started = startStandin(join(folder, "zone.script"), standinLines);
  standin = started.child;
  standinAddr = await started.ready;
  const port = Number(standinAddr.split(":")[1]);
  // 127.0.0.1 packed with its first octet in the lowest byte
  directoryZones = [{ Title: "Stand-in Zone", Description: "A test zone", PlayerCount: 2, Address: 0x0100007f, Port: port }];

  directory = await startDirectoryStub(() => directoryZones);

  server = await startServer({
    env: {
      HOME: folder,
      XDG_DATA_HOME: join(folder, "data"),
      MORVASK_URL_DIRECTORY: directory.url,
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  directory?.close();
  await stopStandin(standin);
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function waitForLine(what, match, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (typeof match === "function") {
      if (match()) return true;
    } else {
      const line = standinLines.find((l) => (typeof match === "string" ? l === match : match.test(l)));
      if (line) return line;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; the stand-in printed:\n${standinLines.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

test("a zone of the directory is entered, loads its level, chats and switches between spectating and playing", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  await page.setViewportSize({ width: 960, height: 600 });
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
  await page.screenshot({ path: join(outputDir, "1-launcher.png") });
  await row.dblclick();

  // The zone's files arrive in the install folder and its level loads from there.
  await page.getByTestId("playground-game").waitFor({ timeout: 30000 }).catch(async (err) => {
    await page.screenshot({ path: join(outputDir, "failed-entry.png") });
    const shown = await page.getByTestId("playground-error").textContent().catch(() => "");
    throw new Error(`the zone did not load: ${shown || err.message}`);
  });
  assert.ok(standinLines.includes("file-request arena.lvl"), standinLines.join("\n"));
  await waitForLine("the arena join", /^arena-join /);
  assert.deepEqual(await invokeInPage(page, server, "net_state"), { status: 200, value: "in_zone" });
  await page.getByTestId("spectator-banner").waitFor();
  // Spectating, the view follows the first player in the arena on its own.
  await waitForLine("the automatic follow", "spectate-request 7");
  await page.screenshot({ path: join(outputDir, "2-level-loaded.png") });
  // The loaded zone is remembered for the address, so a resync can find it again.
  const remembered = await page.evaluate(() => JSON.parse(localStorage.getItem("zoneCfgByAddr") ?? "{}"));
  assert.equal(remembered[standinAddr], join(folder, "game", "zone.cfg"));

  await page.keyboard.press("Enter");
  const input = page.getByTestId("chat-input");
  await input.fill("hello Ann");
  await input.press("Enter");
  await waitForLine("the chat line", "chat 0 hello Ann");
  await page.getByTestId("play-chat").getByText("Ann> heard: hello Ann").waitFor();
  await page.screenshot({ path: join(outputDir, "3-chat.png") });

  // Joining asks the server with the own player id; the server's playing vehicle ends spectating.
  await page.getByTestId("spectator-toggle").click();
  await waitForLine("the join request", "player-join 30");
  await page.getByTestId("spectator-toggle").getByText("Spectate (F9)").waitFor();
  assert.equal(await page.getByTestId("spectator-banner").count(), 0);
  await page.getByTestId("play-chat").getByText("Entering game").waitFor();
  await waitForLine("a player update", /^player-update count=\d+$/);
  await page.screenshot({ path: join(outputDir, "4-playing.png") });

  // Back to spectating: the request goes out and the server's spectator vehicle confirms it.
  await page.getByTestId("spectator-toggle").click();
  await waitForLine("the spectate request", "player-join -1");
  await page.getByTestId("spectator-toggle").getByText("Join game (F9)").waitFor();
  await page.screenshot({ path: join(outputDir, "5-spectating-again.png") });

  // The director panel steps to the next player: the only one, Ann. First the requests the
  // view makes on its own (following again after spectating) settle.
  const requests = () => standinLines.filter((l) => l === "spectate-request 7").length;
  let seen = requests();
  for (let quiet = 0; quiet < 60; quiet++) {
    await new Promise((resolve) => setTimeout(resolve, 25));
    if (requests() !== seen) [seen, quiet] = [requests(), 0];
  }
  await page.locator("body").click({ position: { x: 700, y: 300 } });
  await page.keyboard.press("Shift+KeyD");
  await page.getByTestId("director-panel").getByRole("button", { name: "Next ›" }).click();
  await waitForLine("the director's spectate request", () => requests() > seen);
  await page.screenshot({ path: join(outputDir, "6-director.png") });

  // The HUD player list: PgDn selects Ann, her row's "Spectate" asks the server for her view.
  await page.locator("body").click({ position: { x: 700, y: 300 } });
  await page.keyboard.press("PageDown");
  const annRow = page.getByTestId("player-row").filter({ hasText: "Ann" });
  await annRow.and(page.locator('[data-selected="true"]')).waitFor();
  seen = requests();
  await annRow.getByRole("button", { name: "Spectate" }).click();
  await waitForLine("the player list's spectate request", () => requests() > seen);
  await page.screenshot({ path: join(outputDir, "7-player-list.png") });

  await invokeInPage(page, server, "net_disconnect");
  assert.deepEqual(pageErrors, []);
  await page.close();
});
