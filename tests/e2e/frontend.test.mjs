// The embedded front end in Chromium against the loopback backend: the main window opens on
// the home page, navigates to the settings page, and the IPC latency window reports the gaps
// between heartbeat events. A screenshot of each view is saved for a human to look at.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { collectPageErrors, gotoTestPage, launchBrowser, openTestPage, startServer } from "./harness.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/frontend", import.meta.url).pathname;

let server;
let browser;
let dataHome;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  dataHome = mkdtempSync(join(tmpdir(), "morvask-e2e-data-"));
  server = await startServer({ env: { XDG_DATA_HOME: dataHome } });
  browser = await launchBrowser();
  // Pages keep only error output on the console; any is a fault here.
  collectPageErrors(browser, pageErrors);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (dataHome) rmSync(dataHome, { recursive: true, force: true });
});

async function openIpcLatencyWindow() {
  // The test mount page opens the window through the shell; in the loopback backend that is a further page.
  const opener = await openTestPage(browser, server);
  await gotoTestPage(opener, server);
  await opener.waitForFunction(() => typeof window.__openIpcTest === "function");
  const opened = browser.context.waitForEvent("page", { timeout: 8000 }).catch(() => null);
  await opener.evaluate(() => window.__openIpcTest());
  let page = await opened;
  if (!page) {
    // A build whose shell cannot create windows yet: open the window's page the way the shell would.
    console.log("# __openIpcTest() opened no page; opening ?window=ipctest directly");
    page = await browser.context.newPage();
    await page.goto(`${server.origin}/?window=ipctest#token=${server.token}`);
  }
  await page.waitForLoadState("domcontentloaded");
  assert.match(page.url(), /[?&]window=ipctest/);
  return page;
}

test("home, settings and IPC latency views", async () => {
  const main = await browser.context.newPage();
  await main.setViewportSize({ width: 1353, height: 838 });
  await main.goto(server.url);

  assert.equal(await main.title(), "Tessaril");
  await main.getByText("Play Morvask").waitFor();
  await main.getByText("Zone tools & editors").waitFor();
  await main.screenshot({ path: join(outputDir, "home.png") });

  await main.getByText("App preferences").click();
  await main.getByText("Interface Mode").waitFor();
  await main.getByText("Copy Files To").waitFor();
  assert.equal(await main.evaluate(() => localStorage.getItem("active_view")), "settings");
  // Let the view's slide-in finish before the picture.
  await main.waitForTimeout(400);
  await main.screenshot({ path: join(outputDir, "settings.png") });

  const latency = await openIpcLatencyWindow();
  await latency.setViewportSize({ width: 520, height: 480 });
  await latency.getByText("IPC Latency Test").waitFor();
  const ipcRow = latency.locator('[data-measure="ipc"]');
  await latency.waitForFunction(
    () => {
      const row = document.querySelector('[data-measure="ipc"]');
      return row && Number(row.getAttribute("data-ticks")) >= 100 && Number(row.getAttribute("data-gap")) > 0;
    },
    null,
    { timeout: 15000 },
  );
  const gap = Number(await ipcRow.getAttribute("data-gap"));
  const max = Number(await ipcRow.getAttribute("data-max"));
  assert.ok(gap > 0 && max >= gap, `heartbeat gap ${gap} ms, max ${max} ms`);
  assert.match(await ipcRow.innerText(), /\d+\.\d ms/);
  await latency.screenshot({ path: join(outputDir, "ipc-latency.png"), fullPage: true });

  assert.deepEqual(pageErrors, []);
});
