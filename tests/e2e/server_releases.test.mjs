// Server release and game commands through the loopback backend, with the release API and
// the repository archive played by a local HTTP stub.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, makeZip, openWindow, startServer, subscribe } from "./harness.mjs";

const repoZip = makeZip([
  ["Server-master/scripts/GameTypes/Ctf/ctf.cs", "ctf"],
  ["Server-master/Global/items.dat", "items"],
  ["Server-master/README.md", "readme"],
]);

let stub;
let stubBase;
let server;
let browser;
let page;
let home;

before(async () => {
  home = mkdtempSync(join(tmpdir(), "morvask-e2e-releases-"));
  stub = createServer((req, res) => {
    if (req.url === "/repos/MorvaskOnline/Morvask-Online-Server/releases/latest") {
      res.writeHead(200, { "Content-Type": "application/json" });
      return res.end(JSON.stringify({ tag_name: "2025.1", body: "notes", assets: [{ name: "release-windows.zip", size: 1, browser_download_url: "https://h/x.zip" }] }));
    }
    if (req.url === "/MorvaskOnline/Morvask-Online-Server/archive/refs/heads/master.zip") {
      res.writeHead(200, { "Content-Type": "application/zip" });
      return res.end(repoZip);
    }
    res.writeHead(404);
    res.end();
  });
  await new Promise((resolve) => stub.listen(0, "127.0.0.1", resolve));
  stubBase = `http://127.0.0.1:${stub.address().port}`;
  server = await startServer({
    env: {
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      MORVASK_URL_CODE_API: stubBase,
      MORVASK_URL_CODE_ARCHIVE: stubBase,
      MORVASK_TEST_LOOPBACK_HTTP: "1",
    },
  });
  browser = await launchBrowser();
  page = await openWindow(browser, server, "main");
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await new Promise((resolve) => stub?.close(resolve) ?? resolve());
  if (home) rmSync(home, { recursive: true, force: true });
});

test("the latest release answers only its records", async () => {
  const release = await invokeInPage(page, server, "get_latest_server_release");
  assert.deepEqual(release.value, {
    tag_name: "2025.1",
    assets: [{ name: "release-windows.zip", browser_download_url: "https://h/x.zip" }],
  });
});

test("an archive on disk unpacks with its events into the chosen folder", async () => {
  const zip = join(home, "srv.zip");
  writeFileSync(zip, makeZip([["build/ZezeRedeze.dll", "MZ"], ["../escape.txt", "x"]]));
  await subscribe(page, server, "main", ["server-extract-progress", "github-sync-progress"]);
  const dest = join(home, "srv");
  const result = await invokeInPage(page, server, "extract_server_zip", { zipPath: zip, destPath: dest });
  assert.equal(result.value, join(dest, "build"));
  assert.equal(existsSync(join(home, "escape.txt")), false);
  const phases = await page.evaluate(() => window.__received.map((m) => m.payload.phase));
  assert.deepEqual(phases, ["Starting extraction...", "Extracting... (1/2)", "Extraction complete!"]);
  const refused = await invokeInPage(page, server, "extract_server_zip", { zipPath: zip, destPath: home });
  assert.match(refused.error, /^Failed to clean destination dir: refusing/);
});

test("script sync writes scripts and Global from the repository archive", async () => {
  const dir = join(home, "servers", "one");
  mkdirSync(dir, { recursive: true });
  const count = await invokeInPage(page, server, "sync_github_folders", { serverPath: dir });
  assert.equal(count.value, 2);
  assert.equal(readFileSync(join(dir, "scripts", "GameTypes", "Ctf", "ctf.cs"), "utf8"), "ctf");
  assert.equal(readFileSync(join(home, "servers", "Global", "items.dat"), "utf8"), "items");
  const last = await page.evaluate(() => window.__received.filter((m) => m.event === "github-sync-progress").at(-1).payload);
  assert.deepEqual(last, { current: 2, phase: "Complete!", total: 2 });
});

test("game and asset commands answer their texts", async () => {
  assert.equal((await invokeInPage(page, server, "detect_steam_morvask_path")).value, null);
  const launch = await invokeInPage(page, server, "launch_morvask", { morvaskPath: join(home, "nogame") });
  assert.equal(launch.error, "Tessaril.exe not found in morvask install path");
  assert.equal((await invokeInPage(page, server, "kill_morvask")).value, null);
  const list = await invokeInPage(page, server, "list_asset_files", { serverPath: join(home, "nope"), extension: "lvl" });
  assert.equal(list.error, "Assets folder not found");
  const stale = await invokeInPage(page, server, "check_assets_stale", { morvaskPath: join(home, "nope"), serverPath: home });
  assert.equal(stale.error, "Morvask install path not found");
});
