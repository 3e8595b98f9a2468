// The local-server page drives a fake "dotnet" zone server (start, its log lines, stop), and
// the zone launcher lists a zone from a directory stub that a stand-in zone server serves,
// pings it, enters it and follows the network controller into the zone.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  buildDir, fakeDotnet, invokeInPage, killGroup, launchBrowser, spawnChild, startDirectoryStub, startServer,
} from "./harness.mjs";

let folder;
let directory;
let directoryZones = [];
let server;
let browser;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-launcher-"));
  mkdirSync(join(folder, "bin"));
  writeFileSync(join(folder, "bin", "dotnet"), fakeDotnet);
  chmodSync(join(folder, "bin", "dotnet"), 0o755);
  mkdirSync(join(folder, "srv"));
  writeFileSync(join(folder, "srv", "ZezeRedeze.dll"), "");

  directory = await startDirectoryStub(() => directoryZones);

  server = await startServer({
    env: {
      PATH: `${join(folder, "bin")}:${process.env.PATH}`,
      XDG_DATA_HOME: join(folder, "data"),
      HOME: folder,
      MORVASK_URL_DIRECTORY: directory.url,
      MORVASK_URL_HOSTED: "http://127.0.0.1:9/",
    },
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  directory?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

async function openView(view, storage = {}) {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.evaluate(
    ({ view, storage }) => {
      localStorage.setItem("active_view", view);
      for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    },
    { view, storage },
  );
  await page.reload();
  return page;
}

test("the local-server page starts and stops the zone server and shows its log", async () => {
  const page = await openView("local-server", { local_server_setup_complete: "true", local_server_path: join(folder, "srv") });
  const pill = page.getByTestId("server-status");
  await pill.getByText("Stopped").waitFor();
  await page.getByRole("button", { name: "▸ Start server" }).click();
  const log = page.getByTestId("server-log");
  await log.getByText(/Server started with PID \d+/).waitFor();
  await log.getByText("zone ready").waitFor();
  await log.getByText("[ERR] zone warning").waitFor();
  assert.equal(await pill.textContent(), "Running");
  assert.equal(await log.getByText("[ERR] zone warning").getAttribute("data-error"), "true");
  assert.match(await log.textContent(), /^\[\d\d:\d\d:\d\d\] Starting zone server\.\.\./);

  await page.getByRole("button", { name: "Stop", exact: true }).click();
  await log.getByText(/\] Server stopped$/m).waitFor();
  await pill.getByText("Stopped").waitFor();
  assert.deepEqual(await invokeInPage(page, server, "is_server_running"), { status: 200, value: false });
  await page.close();
});

const standinPath = join(buildDir, "tests", "net", "standin", "standin_zone_server");

test("the launcher lists, pings and enters a zone of the directory", async () => {
  assert.ok(existsSync(standinPath), "the stand-in zone server is built");
  const standin = spawnChild(standinPath, ["--port", "0"], { stdio: ["pipe", "pipe", "inherit"] });
  try {
    // A zone always lists its files; the client's asset check ends with that list.
    writeFileSync(join(folder, "zone.cfg"), "[zone]\nname=Stand-in\n");
    standin.stdin.write(`asset zone.cfg ${join(folder, "zone.cfg")}\narena 0 Public\n`);
    const port = await new Promise((resolve, reject) => {
      let out = "";
      standin.stdout.on("data", (chunk) => {
        out += chunk;
        const m = out.match(/standin listening 127\.0\.0\.1:(\d+)/);
        if (m) resolve(Number(m[1]));
      });
      standin.on("exit", (code) => reject(new Error(`stand-in exited with ${code}`)));
    });
    // 127.0.0.1 packed with its first octet in the lowest byte
    directoryZones = [{ Title: "Stand-in Zone", Description: "A test zone", PlayerCount: 3, Address: 0x0100007f, Port: port }];

    const page = await openView("playground", { "mvk2-last-alias": "E2E Pilot", mzs_skip_game_files_modal: "true" });
    const row = page.getByTestId("zone-row").filter({ hasText: "Stand-in Zone" });
    await row.waitFor();
    await row.getByTestId("zone-ping").getByText("0 ms").waitFor();
    await row.dblclick();
    await page.getByTestId("launcher-status").getByText("In zone (multiplayer)").waitFor({ timeout: 30000 });
    assert.deepEqual(await invokeInPage(page, server, "net_state"), { status: 200, value: "in_zone" });
    await invokeInPage(page, server, "net_disconnect");
    await page.close();
  } finally {
    killGroup(standin);
  }
});
