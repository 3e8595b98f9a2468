// Shared by the end-to-end suites: starts the program's loopback backend and Debian's
// Chromium, and calls commands from inside a page the way the front end does.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const { chromium } = require("playwright-core");

export const buildDir = process.env.MORVASK_BUILD_DIR ?? new URL("../../build/test", import.meta.url).pathname;
export const programPath = join(buildDir, "morvask_zpk_studio");

// Every outside service points at a closed loopback port unless a suite names its own stub,
// so no end-to-end run ever reaches a public host.
const offlineServices = Object.fromEntries(
  ["CODE_API", "CODE_ARCHIVE", "RUNTIME", "DIRECTORY", "ACCOUNT", "HOSTED", "UPDATES"].map((name) => [
    `MORVASK_URL_${name}`,
    "http://127.0.0.1:9/",
  ]),
);

// Starts `morvask_zpk_studio --serve` and resolves once it printed its address.
export async function startServer({ env = {}, args = [] } = {}) {
  const proc = spawn(programPath, ["--serve", ...args], {
    env: { ...offlineServices, ...process.env, ASAN_OPTIONS: "detect_leaks=0", ...env },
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
      if (proc.exitCode === null) {
        proc.kill("SIGTERM");
        await new Promise((resolve) => proc.once("exit", resolve));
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
