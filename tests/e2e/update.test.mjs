// The update offer in browser mode against a loopback stub of the update manifest and the
// hosted release history: the banner, the sanitised notes, the history, and an install that
// this build (which carries no signing key) refuses with the failure banner.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildDir, launchBrowser, makeZip, startServer } from "./harness.mjs";

const output = join(buildDir, "..", "e2e-output", "update-admin");
let work;
let stub;
let stubUrl;
let server;
let browser;
const requests = [];
const pack = makeZip([
  ["map_textures/grass.png", "png"],
  ["legacyblo/man.blo", "blo"],
  ["imap/map.imap", "imap"],
], { deflate: true });

const notes =
  '<div class="patch-notes-content"><h1>Tessaril 99.0.0</h1><div class="date">Apr 28, 2026</div>' +
  '<h2>Fixes</h2><ul><li><strong>Chat</strong> keeps its scroll</li></ul>' +
  '<script>window.__notesRan = true</script><img src="x" onerror="window.__notesRan = true"></div>';

before(async () => {
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-update-"));
  mkdirSync(output, { recursive: true });
  stub = createServer((req, res) => {
    requests.push(req.url);
    if (req.url === "/latest.json") {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(
        JSON.stringify({
          version: "99.0.0",
          notes,
          pub_date: "2026-04-28T10:00:00Z",
          platforms: { "linux-x86_64": { url: `${stubUrl}/Tessaril_99.0.0_x86_64-linux.zip`, signature: "c2ln" } },
        }),
      );
    } else if (req.url === "/pack.zip") {
      res.writeHead(200, { "Content-Type": "application/zip", "Content-Length": pack.length });
      res.end(pack);
    } else if (req.url.startsWith("/rest/v1/release_notes")) {
      res.writeHead(200, { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "*" });
      res.end(JSON.stringify([{ version: "1.9.10", notes_html: "<p>Earlier build</p>", published_at: "2026-04-28T12:00:00Z" }]));
    } else if (req.method === "OPTIONS") {
      res.writeHead(204, { "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "*", "Access-Control-Allow-Methods": "GET" });
      res.end();
    } else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => stub.listen(0, "127.0.0.1", resolve));
  stubUrl = `http://127.0.0.1:${stub.address().port}`;
  server = await startServer({
    env: {
      XDG_DATA_HOME: join(work, "data"),
      HOME: join(work, "home"),
      MORVASK_URL_UPDATES: `${stubUrl}/latest.json`,
      MORVASK_URL_HOSTED: `${stubUrl}/`,
      MORVASK_TEST_LOOPBACK_HTTP: "1",
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  stub?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("a newer build is offered with its sanitised notes and the release history, and an unverifiable one is refused", async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1353, height: 838 });
  await page.goto(server.url);
  const banner = page.locator("[data-update-banner]");
  await banner.getByText("v99.0.0 available", { exact: true }).waitFor();

  await banner.getByRole("button", { name: "Patch Notes" }).click();
  const dialog = page.getByRole("dialog", { name: "Update Available" });
  await dialog.getByRole("heading", { name: "Tessaril 99.0.0" }).waitFor();
  assert.equal(await dialog.locator("script, img").count(), 0);
  assert.equal(await page.evaluate(() => window.__notesRan ?? false), false);
  await page.screenshot({ path: join(output, "update-notes.png") });

  await dialog.getByRole("button", { name: "History" }).click();
  const history = page.getByRole("dialog", { name: "Patch Note History" });
  await history.getByText("v1.9.10", { exact: true }).waitFor();
  await history.getByText("Apr 28, 2026", { exact: true }).waitFor();
  await history.getByText("Earlier build").waitFor();
  await page.screenshot({ path: join(output, "update-history.png") });
  await history.getByRole("button", { name: "Close" }).click();

  await banner.getByRole("button", { name: "Update Now" }).click();
  await banner.getByText(/^v99\.0\.0 install failed — retry, or reinstall from /).waitFor();
  const tooltip = await banner.locator("span[title]").getAttribute("title");
  assert.match(tooltip, /no update signing key is configured in this build/);
  assert.ok(!requests.some((url) => url.endsWith(".zip")), "nothing is downloaded without a signing key");
  await banner.getByRole("button", { name: "Retry" }).waitFor();
  await page.screenshot({ path: join(output, "update-refused.png") });
  await banner.getByRole("button", { name: "Later" }).click();
  assert.equal(await banner.count(), 0);
});

test("Ctrl+Shift+U previews an offer that shows every part of the notes format", async () => {
  const server2Page = await browser.context.newPage();
  await server2Page.goto(server.url);
  await server2Page.locator("[data-update-banner]").getByText("v99.0.0 available").waitFor();
  await server2Page.keyboard.press("Control+Shift+U");
  const banner = server2Page.locator("[data-update-banner]");
  await banner.getByText("v99.0.0-preview available", { exact: true }).waitFor();
  await banner.getByRole("button", { name: "Patch Notes" }).click();
  const dialog = server2Page.getByRole("dialog", { name: "Update Available" });
  for (const selector of [".stat-bar .stat .value", "h3", "code", "hr", "p em"]) assert.ok((await dialog.locator(selector).count()) > 0, selector);
  await dialog.getByRole("button", { name: "Close" }).click();
});

test("the settings page installs the asset pack from a custom address and points the folders into it", async () => {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1353, height: 838 });
  await page.goto(server.url);
  await page.evaluate(() => localStorage.setItem("active_view", "settings"));
  await page.reload();
  const section = page.locator("section", { has: page.getByRole("heading", { name: "Asset Pack" }) });
  await section.getByText("Not Installed", { exact: true }).waitFor();
  await section.getByRole("button", { name: "Download", exact: true }).click();

  const dialog = page.getByRole("dialog", { name: "Asset Pack Setup" });
  await dialog.getByText("Assets Not Installed").waitFor();
  await dialog.getByRole("checkbox", { name: "Use custom download URL" }).check();
  await dialog.getByRole("textbox", { name: "Custom download URL" }).fill(`  ${stubUrl}/pack.zip  `);
  await dialog.getByRole("button", { name: "Download Assets" }).click();
  await dialog.getByText("Assets Installed").waitFor();
  await dialog.getByRole("button", { name: "Re-download" }).waitFor();
  await page.screenshot({ path: join(output, "asset-pack-installed.png") });
  await dialog.getByRole("button", { name: "Close" }).click();
  await section.getByText(/^Installed/).first().waitFor();

  const folders = await page.evaluate(() => ({
    floor: localStorage.getItem("floor_textures_path"),
    map: localStorage.getItem("default_map_path"),
  }));
  assert.match(folders.floor ?? "", /\/map_textures$/);
  assert.match(folders.map ?? "", /\/imap\/map\.imap$/);
  assert.ok(requests.includes("/pack.zip"));
});
