// Shared by the end-to-end suites: starts the program's loopback backend and Debian's
// Chromium, and calls commands from inside a page the way the front end does.

import assert from "node:assert/strict";
import { after } from "node:test";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { createServer } from "node:http";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve, sep } from "node:path";
import { createInterface } from "node:readline";
import { crc32, deflateRawSync } from "node:zlib";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const { chromium } = require("playwright-core");

export const buildDir = process.env.MORVASK_BUILD_DIR ?? new URL("../../build/test", import.meta.url).pathname;
export const programPath = join(buildDir, "morvask_zpk_studio");

// Every outside service points at a closed loopback port unless a suite names its own stub,
// so no end-to-end run ever reaches a public host.
const offlineServices = Object.fromEntries(
  ["CODE_API", "CODE_ARCHIVE", "RUNTIME", "DIRECTORY", "ACCOUNT", "HOSTED", "UPDATES", "AI_OPENAI", "AI_GEMINI"].map((name) => [
    `MORVASK_URL_${name}`,
    "http://127.0.0.1:9/",
  ]),
);

// The update manifest a program sees unless a suite names its own: a loopback stand-in that
// offers no newer build, so the start-up update check finds nothing instead of failing.
let noUpdateManifest = null;
function noUpdateManifestUrl() {
  noUpdateManifest ??= new Promise((resolve) => {
    const body = JSON.stringify({ version: "0.0.0", platforms: { "linux-x86_64": { url: "https://127.0.0.1:9/none.zip", signature: "" } } });
    const service = createServer((_req, res) => {
      res.writeHead(200, { "Content-Type": "application/json" });
      res.end(body);
    });
    service.unref();
    service.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${service.address().port}/latest.json`));
  });
  return noUpdateManifest;
}

// Every program a suite starts runs in a process group of its own, so ending the group ends
// whatever it started too. Groups still running when the suite file ends (a test that timed
// out never reaches its own clean-up) are ended then, so no orphan keeps an output pipe open.
const childGroups = new Set();

export function spawnChild(program, args, options = {}) {
  const child = spawn(program, args, { ...options, detached: true });
  if (child.pid !== undefined) {
    childGroups.add(child.pid);
    child.once("exit", () => childGroups.delete(child.pid));
  }
  return child;
}

// Sends `signal` to the child's whole process group; a group already gone is fine.
export function killGroup(child, signal = "SIGTERM") {
  if (child?.pid === undefined) return;
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already ended
  }
}

function endAllGroups() {
  for (const pid of childGroups) {
    try {
      process.kill(-pid, "SIGKILL");
    } catch {
      // already ended
    }
  }
  childGroups.clear();
}
after(endAllGroups);
process.on("exit", endAllGroups);

// Starts `morvask_zpk_studio --serve` and resolves once it printed its address.
export async function startServer({ env = {}, args = [] } = {}) {
  const updates = await noUpdateManifestUrl();
  const proc = spawnChild(programPath, ["--serve", ...args], {
    env: { ...offlineServices, MORVASK_URL_UPDATES: updates, ...process.env, ASAN_OPTIONS: "detect_leaks=0", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  proc.stderr.on("data", (chunk) => (stderr += chunk));
  const url = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`no serving line; stderr:\n${stderr}`)), 30000);
    proc.stdout.on("data", (chunk) => {
      out += chunk;
      const match = out.match(/serving (http:\/\/127\.0\.0\.1:\d+\/#token=[A-Za-z0-9_-]+)/);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    proc.on("exit", (code) => reject(new Error(`program exited with ${code}; stderr:\n${stderr}`)));
  });
  const parsed = new URL(url);
  return {
    url,
    origin: parsed.origin,
    token: parsed.hash.replace("#token=", ""),
    proc,
    stderr: () => stderr,
    async stop() {
      if (proc.exitCode === null && proc.signalCode === null) {
        const exited = new Promise((resolve) => proc.once("exit", resolve));
        killGroup(proc);
        await exited;
      }
    },
  };
}

// Launches headless Chromium with a fresh profile; close() removes the profile.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "morvask-e2e-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      // The test mount page is answered by the harness, not by the program's address, so Chromium
      // would count it as a public page and refuse its event socket to the loopback program.
      "--disable-features=LocalNetworkAccessChecks",
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Calls a command from inside `page` over the loopback protocol. JSON answers come back
// as values, raw answers as arrays of byte values, rejections as { error }.
export async function invokeInPage(page, server, command, args = {}, window = "main") {
  return page.evaluate(
    async ({ command, args, token, window }) => {
      const response = await fetch(`/ipc/${command}`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Ipc-Token": token, "X-Ipc-Window": window },
        body: JSON.stringify(args),
      });
      const type = response.headers.get("Content-Type") ?? "";
      if (type.startsWith("application/octet-stream")) {
        return { status: response.status, bytes: Array.from(new Uint8Array(await response.arrayBuffer())) };
      }
      const value = await response.json();
      return response.ok ? { status: response.status, value } : { status: response.status, error: value };
    },
    { command, args, token: server.token, window },
  );
}

// Opens the served front end in a new page.
export async function openAppPage(browser, server) {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  return page;
}

// Opens a page of the program's origin for window `label`. It runs none of the front end's
// code, so only the test speaks for the window: it names the label in every call and socket.
export async function openWindow(browser, server, label = "main") {
  const page = await browser.context.newPage();
  await page.goto(`${server.origin}/e2e-blank?window=${label}`);
  return page;
}

// In the page: opens the window's event socket, registers listeners for `events` and keeps
// every message in window.__received.
export async function subscribe(page, server, label, events) {
  await page.evaluate(
    async ({ token, label, events }) => {
      window.__received = [];
      const ws = new WebSocket(`ws://${location.host}/events?window=${label}&token=${token}`);
      await new Promise((resolve, reject) => {
        ws.onopen = resolve;
        ws.onerror = () => reject(new Error("event socket refused"));
      });
      ws.onmessage = (e) => window.__received.push(JSON.parse(e.data));
      window.__socket = ws;
      let id = 100;
      for (const event of events) {
        const r = await fetch("/ipc/plugin%3Aevent%7Clisten", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Ipc-Token": token, "X-Ipc-Window": label },
          body: JSON.stringify({ event, handler: id++ }),
        });
        if (r.status !== 200) throw new Error(`listen refused: ${await r.text()}`);
      }
    },
    { token: server.token, label, events },
  );
}

// The page of test mounts, built beside the program (never embedded in it): every request under
// /testing/ on the program's origin is answered from that build, the rest by the program.
export const testPageDir = join(buildDir, "web_testing");

// Opens the test mount page on `server`'s origin in a new page, with the program's token.
export async function openTestPage(browser, server) {
  const page = await browser.context.newPage();
  await page.route(`${server.origin}/testing/**`, (route) => {
    const path = decodeURIComponent(new URL(route.request().url()).pathname.slice("/testing/".length));
    const file = resolve(testPageDir, path);
    if (!file.startsWith(testPageDir + sep) || !existsSync(file)) return route.fulfill({ status: 404, body: "not found" });
    return route.fulfill({ path: file });
  });
  return page;
}

// Opens the test mount page at 800x480 in a new page, collects its page and console errors
// into `errors`, and waits until the window offers the test mount `hook`.
export async function openMountPage(browser, server, hook, errors) {
  const page = await openTestPage(browser, server);
  page.on("pageerror", (err) => errors.push(err.message));
  page.on("console", (msg) => msg.type() === "error" && errors.push(msg.text()));
  await page.setViewportSize({ width: 800, height: 480 });
  await gotoTestPage(page, server);
  await page.waitForFunction((name) => typeof window[name] === "function", hook);
  return page;
}

// Loads the test mount page into `page` (made by openTestPage).
export async function gotoTestPage(page, server) {
  await page.goto(`${server.origin}/testing/testing.html#token=${server.token}`);
}

// A back end with a data folder of its own, a browser and a page offering the test mount
// `hook` (see openMountPage); `stop` ends them and removes the folder.
export async function startMountPage(hook, errors) {
  const dataHome = mkdtempSync(join(tmpdir(), "morvask-e2e-data-"));
  let server;
  let browser;
  const stop = async () => {
    await browser?.close();
    await server?.stop();
    rmSync(dataHome, { recursive: true, force: true });
  };
  try {
    server = await startServer({ env: { XDG_DATA_HOME: dataHome } });
    browser = await launchBrowser();
    return { page: await openMountPage(browser, server, hook, errors), stop };
  } catch (err) {
    await stop();
    throw err;
  }
}

// A ZIP of [name, text] files, stored or (with `deflate`) deflated, laid out as the format does.
export function makeZip(files, { deflate = false } = {}) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const [name, text] of files) {
    const data = Buffer.from(text);
    const packed = deflate ? deflateRawSync(data) : data;
    const nameBytes = Buffer.from(name);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0);
    head.writeUInt16LE(20, 4);
    head.writeUInt16LE(0x0800, 6);
    if (deflate) head.writeUInt16LE(8, 8);
    head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(packed.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(0x0800, 8);
    if (deflate) entry.writeUInt16LE(8, 10);
    entry.writeUInt32LE(crc32(data), 16);
    entry.writeUInt32LE(packed.length, 20);
    entry.writeUInt32LE(data.length, 24);
    entry.writeUInt16LE(nameBytes.length, 28);
    entry.writeUInt32LE(offset, 42);
    parts.push(head, nameBytes, packed);
    central.push(entry, nameBytes);
    offset += head.length + nameBytes.length + packed.length;
  }
  const dir = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, dir, end]);
}

// Collects the page and console errors of every page `browser` opens into `errors`, each
// prefixed with the page's address.
export function collectPageErrors(browser, errors) {
  browser.context.on("page", (page) => {
    page.on("pageerror", (err) => errors.push(`${page.url()}: ${err.message}`));
    page.on("console", (msg) => msg.type() === "error" && errors.push(`${page.url()}: ${msg.text()}`));
  });
}

// Plays the runtime host: lists one runtime, or prints start-up lines (one on stderr) and
// keeps running as a zone would.
export const fakeDotnet = `#!/bin/sh
if [ "$1" = "--list-runtimes" ]; then
  echo "Microsoft.NETCore.App 8.0.11 [/opt/dotnet/shared/Microsoft.NETCore.App]"
  exit 0
fi
echo "zone starting"
echo "zone warning" >&2
echo "zone ready"
exec sleep 60
`;

export const standinProgram = `${buildDir}/tests/net/standin/standin_zone_server`;

// Starts the stand-in zone server on `scriptPath`. Returns the child at once, so a suite can
// stop it whatever happens next, and `ready`, which resolves to its address once it listens;
// its later output lines are pushed onto `lines`. `args` are further program options.
export function startStandin(scriptPath, lines, args = []) {
  const child = spawnChild(standinProgram, ["--script", scriptPath, ...args], { stdio: ["pipe", "pipe", "inherit"] });
  const reader = createInterface({ input: child.stdout });
  // One listener from the start: lines that arrive in the same chunk as the first are kept.
  const ready = new Promise((resolve) => {
    let first = true;
    reader.on("line", (line) => {
      if (!first) return void lines.push(line);
      first = false;
      const match = /^standin listening (127\.0\.0\.1:\d+)$/.exec(line);
      assert.ok(match, line);
      resolve(match[1]);
    });
  });
  return { child, ready };
}

// Asks a running stand-in to quit and waits until it has.
export async function stopStandin(child) {
  if (child && child.exitCode === null) {
    child.stdin.write("quit\n");
    await once(child, "exit");
  }
}

/**
 * A zone directory stub on 127.0.0.1 answering "/directory/" with the zones `zones()` gives at
 * the time of the request; `url` is what MORVASK_URL_DIRECTORY takes.
 */
export async function startDirectoryStub(zones) {
  const stub = createServer((req, res) => {
    res.writeHead(req.url === "/directory/" ? 200 : 404, { "Content-Type": "application/json" });
    res.end(JSON.stringify(zones()));
  });
  await new Promise((resolve) => stub.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${stub.address().port}/directory/`, close: () => stub.close() };
}

// Answers the page's in-page file picker with a typed path: a file is chosen as it is typed;
// a folder is opened and then chosen (or, for a save, the picker waits in it).
export async function answerFilePicker(page, path) {
  const picker = page.getByTestId("file-picker");
  await picker.waitFor();
  // Typed once the starting folder is listed (or could not be), so that listing cannot undo it.
  await page.waitForFunction(() => {
    const open = document.querySelector('[data-testid="file-picker"]');
    return open && (open.getAttribute("data-folder") || open.querySelector('[data-testid="picker-problem"]'));
  });
  await picker.getByTestId("picker-path").fill(path);
  await picker.getByTestId("picker-path").press("Enter");
  await page.waitForFunction(
    (folder) => {
      const open = document.querySelector('[data-testid="file-picker"]');
      return !open || open.getAttribute("data-folder") === folder;
    },
    path.replace(/\/+$/, ""),
  );
  if (await picker.count()) {
    await picker.getByTestId("picker-accept").click();
    await picker.waitFor({ state: "detached" });
  }
}
