// Installation commands through the loopback backend: asset packs from a local HTTP stub,
// the release-asset look-up, legacy profiles from a seeded registry store, the clean-up, the
// editor launch texts, the admin key and the hosted back-end proxy.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, makeZip, openWindow, startServer, subscribe } from "./harness.mjs";

const pack = makeZip([
  ["map textures/grass.png", "png"],
  ["../escape.txt", "x"],
  ["imap/map.imap", "imap"],
], { deflate: true });

let stub;
let stubBase;
const seen = [];
let server;
let browser;
let page;
let home;

before(async () => {
  home = mkdtempSync(join(tmpdir(), "morvask-e2e-install-"));
  mkdirSync(join(home, "config", "com.delvik.morvask-zpk-studio"), { recursive: true });
  writeFileSync(
    join(home, "config", "com.delvik.morvask-zpk-studio", "registry.json"),
    JSON.stringify({
      "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Misc": { LastProfile: { type: "REG_DWORD", data: 0 } },
      "HKEY_CURRENT_USER\\Software\\Quillfen\\Morvask\\Profile0\\Keyboard": {
        3: { type: "REG_DWORD", data: 40 },
        10: { type: "REG_DWORD", data: 41 },
      },
    }),
  );
  stub = createServer((req, res) => {
    let body = "";
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      seen.push({ method: req.method, url: req.url, headers: req.headers, body });
      if (req.url === "/pack.zip") {
        res.writeHead(200, { "Content-Type": "application/zip", "Content-Length": pack.length });
        return res.end(pack);
      }
      if (req.url === "/repos/o/r/releases/tags/t1") {
        res.writeHead(200, { "Content-Type": "application/json" });
        return res.end(JSON.stringify({ assets: [{ name: "hd-assets.zip", browser_download_url: `${stubBase}/hd.zip` }] }));
      }
      if (req.url.startsWith("/rest/v1/")) {
        res.writeHead(409, { "Content-Type": "application/json" });
        return res.end('{"message":"duplicate"}');
      }
      res.writeHead(404);
      res.end("missing");
    });
  });
  await new Promise((resolve) => stub.listen(0, "127.0.0.1", resolve));
  stubBase = `http://127.0.0.1:${stub.address().port}`;
  server = await startServer({
    env: {
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      MORVASK_URL_CODE_API: stubBase,
      MORVASK_URL_HOSTED: `${stubBase}/`,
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

const appData = () => join(home, "data", "com.delvik.morvask-zpk-studio");

test("an asset pack downloads with its progress events and is then installed", async () => {
  const before = await invokeInPage(page, server, "check_assets_installed");
  assert.deepEqual(before.value, { installed: false, path: join(appData(), "assets"), version: null });
  const open = await invokeInPage(page, server, "open_assets_folder");
  assert.equal(open.error, "Assets folder does not exist yet");

  await subscribe(page, server, "main", ["asset-download-progress"]);
  const result = await invokeInPage(page, server, "download_assets", { downloadUrl: `${stubBase}/pack.zip` });
  assert.equal(result.value, join(appData(), "assets"));
  assert.equal(readFileSync(join(appData(), "assets", ".asset-version"), "utf8"), "assets-v1");
  assert.equal(existsSync(join(appData(), "escape.txt")), false);

  const events = await page.evaluate(() => window.__received.map((m) => m.payload));
  const L = pack.length;
  assert.deepEqual(events, [
    { phase: "Preparing download...", current: 0, total: 0, percentage: 0 },
    { phase: "Downloading assets...", current: 0, total: L, percentage: 0 },
    { phase: "Downloading assets...", current: L, total: L, percentage: 100 },
    { phase: "Extracting assets...", current: 0, total: 0, percentage: 0 },
    { phase: "Extracting... (1/3)", current: 1, total: 3, percentage: (1 / 3) * 100 },
    { phase: "Extracting... (3/3)", current: 3, total: 3, percentage: 100 },
    { phase: "Complete!", current: 100, total: 100, percentage: 100 },
  ]);
  const after = await invokeInPage(page, server, "check_assets_installed");
  assert.deepEqual(after.value, { installed: true, path: join(appData(), "assets"), version: "assets-v1" });
  assert.equal((await invokeInPage(page, server, "get_assets_path")).value, join(appData(), "assets"));
});

test("refused downloads and local installs answer their texts", async () => {
  const missing = await invokeInPage(page, server, "download_hd_assets", { downloadUrl: `${stubBase}/nope.zip` });
  assert.deepEqual(missing.error, "Download failed with status: 404 Not Found");
  const noZip = await invokeInPage(page, server, "extract_local_zip", { zipPath: join(home, "none.zip") });
  assert.equal(noZip.error, "ZIP file not found");
  const hd = await invokeInPage(page, server, "check_hd_assets_installed");
  assert.deepEqual(hd.value, { installed: false, path: join(appData(), "assets", "hd"), version: null });
});

test("release-asset look-up goes to the configured API", async () => {
  const url = await invokeInPage(page, server, "get_github_release_asset_url", {
    assetName: "hd-assets", releaseTag: "t1", releaseRepo: "o/r",
  });
  assert.equal(url.value, `${stubBase}/hd.zip`);
  const defaults = await invokeInPage(page, server, "get_github_release_asset_url", { assetName: "x", releaseTag: null });
  assert.equal(defaults.error, "Failed to fetch release: 404 Not Found - Consider providing a direct download URL");
  assert.equal(seen.at(-1).url, "/repos/delvikrun0/morvask-zpk-studio-assets/releases/tags/assets-v1");
});

test("legacy profiles come from the seeded registry store", async () => {
  const list = await invokeInPage(page, server, "read_legacy_profiles");
  assert.deepEqual(list.value, [{ profile: 0, login_name: null, bound_actions: 2, zone_count: 0 }]);
  const profile = await invokeInPage(page, server, "read_legacy_profile", { profile: 0 });
  assert.deepEqual(profile.value.keyboard, [0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 41]);
  assert.equal((await invokeInPage(page, server, "read_legacy_profile", { profile: 6 })).error, "Registry profile 6 not found");
  assert.equal((await invokeInPage(page, server, "read_legacy_profile", { profile: -1 })).status, 400);
  assert.equal((await invokeInPage(page, server, "read_legacy_last_profile")).value, 0);
});

test("clean-up with no older installation reports nothing done", async () => {
  const result = await invokeInPage(page, server, "cleanup_legacy_install");
  assert.deepEqual(result.value, { cleaned: false, shortcuts_removed: [], dir_removed: false, note: null });
});

test("the editor launch answers its texts", async () => {
  const missing = await invokeInPage(page, server, "launch_vornexeditor", { vornexeditorPath: "/nowhere/VornexEditor.exe" });
  assert.equal(missing.error, "VornexEditor.exe not found at: /nowhere/VornexEditor.exe");
});

test("the admin key is kept privately and the proxy passes a 409 through", async () => {
  assert.equal((await invokeInPage(page, server, "admin_key_load")).value, "");
  assert.equal((await invokeInPage(page, server, "admin_key_save", { key: "  secret-key " })).value, null);
  assert.equal((await invokeInPage(page, server, "admin_key_load")).value, "secret-key");
  assert.equal(statSync(join(appData(), "admin_service.key")).mode & 0o777, 0o600);
  assert.equal(server.stderr().includes("secret-key"), false);

  const refused = await invokeInPage(page, server, "admin_supabase_fetch", {
    url: "https://evil.example/rest/v1/x", method: "GET", headers: {},
  });
  assert.equal(refused.error, "admin_supabase_fetch: URL outside the Supabase project host");
  const noHeaders = await invokeInPage(page, server, "admin_supabase_fetch", { url: `${stubBase}/rest/v1/x`, method: "GET" });
  assert.equal(noHeaders.status, 400);
  const count = seen.length;
  const conflict = await invokeInPage(page, server, "admin_supabase_fetch", {
    url: `${stubBase}/rest/v1/allow`, method: "post", headers: { apikey: "k" }, body: null,
  });
  assert.deepEqual(conflict.value, { status: 409, body: '{"message":"duplicate"}' });
  assert.equal(seen.length, count + 1);
  assert.equal(seen.at(-1).method, "POST");
  assert.equal(seen.at(-1).headers.apikey, "k");

  assert.equal((await invokeInPage(page, server, "admin_key_save", { key: "" })).value, null);
  assert.equal(existsSync(join(appData(), "admin_service.key")), false);
});
