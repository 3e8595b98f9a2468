// Browser mode as a newcomer meets it: the command line's own help and refusals, the line
// that explains a fall-back to a browser, and what a page shows when it has no valid token
// or when the program stops, and the port a restart serves on.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createServer } from "node:net";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { killGroup, launchBrowser, programPath, spawnChild, startServer } from "./harness.mjs";

const env = { ...process.env, ASAN_OPTIONS: "detect_leaks=0" };
let browser;
let dataHome;

before(async () => {
  dataHome = mkdtempSync(join(tmpdir(), "morvask-e2e-data-"));
  env.XDG_DATA_HOME = dataHome;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (dataHome) rmSync(dataHome, { recursive: true, force: true });
});

test("--help lists the program's options; a refused command line says why", () => {
  const help = spawnSync(programPath, ["--help"], { env, encoding: "utf8" });
  assert.equal(help.status, 0);
  assert.match(help.stdout, /^usage: morvask_zpk_studio/);
  assert.match(help.stdout, /--serve/);
  assert.match(help.stdout, /--port N/);

  for (const [args, first] of [
    [["--serve", "--port"], "missing value for --port"],
    [["--port", "http"], "invalid port: http"],
    [["--window"], "unknown argument: --window"],
  ]) {
    const refused = spawnSync(programPath, args, { env, encoding: "utf8" });
    assert.equal(refused.status, 2, args.join(" "));
    assert.equal(refused.stderr.split("\n")[0], first);
    assert.match(refused.stderr, /usage: morvask_zpk_studio/);
  }
});

test("without a display the program says it serves a browser instead, before its address", async () => {
  const proc = spawnChild(programPath, [], {
    env: { ...env, DISPLAY: "", WAYLAND_DISPLAY: "" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  try {
    const out = await new Promise((resolve, reject) => {
      let text = "";
      const timer = setTimeout(() => reject(new Error(`no serving line: ${text}`)), 30000);
      proc.stdout.on("data", (chunk) => {
        text += chunk;
        if (/serving http/.test(text)) {
          clearTimeout(timer);
          resolve(text);
        }
      });
    });
    const lines = out.trim().split("\n");
    assert.equal(lines.length, 2);
    assert.match(lines[0], /^no display .*serving the interface to a browser instead$/);
    assert.match(lines[1], /^serving http:\/\/127\.0\.0\.1:\d+\/#token=/);
  } finally {
    const exited = new Promise((resolve) => proc.once("exit", resolve));
    killGroup(proc);
    await exited;
  }
});

test("a page without the token, with a stale one, and after the program stopped says what to do", async () => {
  const server = await startServer({ env: { XDG_DATA_HOME: dataHome } });
  try {
    const notice = (page) => page.locator("#connection-notice");
    const page = await browser.context.newPage();

    await page.goto(`${server.origin}/`);
    await notice(page).waitFor();
    assert.equal(await notice(page).getAttribute("data-state"), "unauthorized");
    assert.match(await notice(page).innerText(), /Open the full address that the program printed/);

    const stale = await browser.context.newPage();
    await stale.goto(`${server.origin}/#token=${"0".repeat(64)}`);
    await notice(stale).waitFor();
    assert.equal(await notice(stale).getAttribute("data-state"), "unauthorized");
    await stale.close();

    await page.goto("about:blank");
    await page.goto(server.url);
    await page.getByText("Play Morvask").waitFor();
    assert.equal(await notice(page).count(), 0);

    await server.stop();
    await notice(page).waitFor({ timeout: 10000 });
    assert.equal(await notice(page).getAttribute("data-state"), "disconnected");
    assert.match(await notice(page).innerText(), /^Disconnected/);
    await page.close();
  } finally {
    await server.stop();
  }
});

async function listenOn(port) {
  const holder = createServer();
  await new Promise((resolve, reject) => holder.once("error", reject).listen(port, "127.0.0.1", resolve));
  return holder;
}

test("a restart serves on the last port, so the page keeps what it stored; a taken port or --port chooses another", async () => {
  const home = mkdtempSync(join(tmpdir(), "morvask-e2e-port-"));
  const serve = (args = []) => startServer({ env: { XDG_DATA_HOME: home }, args });
  const servers = [];
  try {
    const first = await serve();
    servers.push(first);
    const page = await browser.context.newPage();
    await page.goto(first.url);
    await page.evaluate(() => localStorage.setItem("e2e-kept", "yes"));
    await first.stop();

    const again = await serve();
    servers.push(again);
    assert.equal(again.origin, first.origin);
    await page.goto(again.url);
    assert.equal(await page.evaluate(() => localStorage.getItem("e2e-kept")), "yes");
    await again.stop();

    const holder = await listenOn(Number(new URL(first.origin).port));
    try {
      const moved = await serve();
      servers.push(moved);
      assert.notEqual(moved.origin, first.origin);
      await moved.stop();
    } finally {
      holder.close();
    }

    const spare = await listenOn(0);
    const chosen = spare.address().port;
    spare.close();
    const named = await serve(["--port", String(chosen)]);
    servers.push(named);
    assert.equal(Number(new URL(named.origin).port), chosen);
    await page.close();
  } finally {
    for (const server of servers) await server.stop();
    rmSync(home, { recursive: true, force: true });
  }
});
