// The local-server view end to end: a loopback stub serves the server release and the
// repository archive, a fake "dotnet" first on PATH runs the zone. The wizard downloads the
// release, syncs the scripts and picks the zone defaults; the page starts the server and shows
// its log; "Play with 3 bots" enters the zone in the playground and the bot host seats three
// bots; removing them and stopping the server leave no process behind.
//
// The zone is a small relay in Node: every client address gets a stand-in zone server of its
// own (the stand-in serves one client at a time), and the population probe on port + 1 is
// answered with the number of clients.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { createServer as createNetServer } from "node:net";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { buildDir, invokeInPage, launchBrowser, makeZip, standinProgram, startServer } from "./harness.mjs";

const output = join(buildDir, "..", "e2e-output", "local-server");
const webRoot = fileURLToPath(new URL("../../web/", import.meta.url));

const fakeDotnet = `#!/bin/sh
if [ "$1" = "--list-runtimes" ]; then
  echo "Microsoft.NETCore.App 8.0.11 [/opt/dotnet/shared/Microsoft.NETCore.App]"
  exit 0
fi
exec node "$ZONE_RELAY" "$1"
`;

const zoneRelay = `
import dgram from "node:dgram";
import { spawn } from "node:child_process";
import { appendFileSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";

const xml = readFileSync(join(dirname(process.argv[2]), "server.xml"), "utf8");
const port = Number(/<bindPort value="(\\d+)"/.exec(xml)[1]);
const note = (pid) => appendFileSync(process.env.ZONE_PIDS, pid + "\\n");
note(process.pid);
const zone = dgram.createSocket("udp4");
const clients = new Map();
function open(from) {
  const client = { queue: [], port: 0, socket: dgram.createSocket("udp4") };
  client.socket.bind(0, "127.0.0.1");
  client.socket.on("message", (msg) => zone.send(msg, from.port, from.address));
  const standin = spawn(process.env.STANDIN, ["--script", process.env.ZONE_SCRIPT], { stdio: ["pipe", "pipe", "inherit"] });
  note(standin.pid);
  createInterface({ input: standin.stdout }).on("line", (line) => {
    const match = /^standin listening 127\\.0\\.0\\.1:(\\d+)$/.exec(line);
    if (!match) return console.log(from.address + " " + line);
    client.port = Number(match[1]);
    for (const msg of client.queue.splice(0)) client.socket.send(msg, client.port, "127.0.0.1");
  });
  return client;
}
zone.on("message", (msg, from) => {
  const key = from.address + ":" + from.port;
  if (!clients.has(key)) clients.set(key, open(from));
  const client = clients.get(key);
  if (client.port) client.socket.send(msg, client.port, "127.0.0.1");
  else client.queue.push(msg);
});
const probe = dgram.createSocket("udp4");
probe.on("message", (_msg, from) => {
  const answer = Buffer.alloc(4);
  answer.writeInt32LE(clients.size);
  probe.send(answer, from.port, from.address);
});
zone.bind(port, "127.0.0.1", () => probe.bind(port + 1, "127.0.0.1", () => console.log("zone listening 127.0.0.1:" + port)));
`;

let folder;
let stub;
let server;
let browser;
let page;
let zonePort;
const errors = [];

/** The small walled zone of the bot tests (level, vehicle, item and skill files), by file name. */
async function zoneFiles() {
  const { build } = createRequire(join(webRoot, "package.json"))("rolldown");
  const entry = join(folder, "zone-entry.ts");
  writeFileSync(entry, `export * from ${JSON.stringify(join(webRoot, "src/bots/testing/zoneFixture"))};`);
  const file = join(folder, "zone-fixture.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const { fixtureZoneFiles } = await import(pathToFileURL(file).href);
  const files = fixtureZoneFiles();
  return ["zone.lvl", "zone.itm", "zone.veh", "zone.rpg"].map((name) => [name, Buffer.from(files.readFile(`C:/srv/${name}`))]);
}

/** A UDP port pair (port and port + 1) nobody uses right now, for the zone and its probe. */
async function freePortPair() {
  for (;;) {
    const port = await new Promise((resolve) => {
      const probe = createNetServer().listen(0, "127.0.0.1", () => {
        const { port } = probe.address();
        probe.close(() => resolve(port));
      });
    });
    if (port < 65000) return port;
  }
}

before(async () => {
  mkdirSync(output, { recursive: true });
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-local-server-"));
  mkdirSync(join(folder, "bin"));
  writeFileSync(join(folder, "bin", "dotnet"), fakeDotnet);
  chmodSync(join(folder, "bin", "dotnet"), 0o755);
  writeFileSync(join(folder, "relay.mjs"), zoneRelay);
  mkdirSync(join(folder, "game"));

  const cfg = "LvlFile=zone.lvl\r\nVehFile=zone.veh\r\nItmFile=zone.itm\r\nRpgFile=zone.rpg\r\n";
  writeFileSync(join(folder, "dodgeball.cfg"), cfg);
  writeFileSync(
    join(folder, "zone.script"),
    ["crc 2 0x5eed1234", "arena 1 Main", "self 5 1 Blue 2", `asset dodgeball.cfg ${join(folder, "dodgeball.cfg")}`, ""].join("\n"),
  );
  const files = await zoneFiles();
  const release = makeZip([
    ["ZezeRedeze.dll", "MZ"],
    ["assets/dodgeball.cfg", cfg],
    ["assets/other.cfg", cfg],
    ...files.map(([name, bytes]) => [`assets/${name}`, bytes]),
  ]);
  const repository = makeZip([
    ["Server-master/scripts/GameTypes/Blank/blank.cs", "blank"],
    ["Server-master/scripts/GameTypes/CTF/ctf.cs", "ctf"],
    ["Server-master/Global/items.dat", "items"],
  ]);
  stub = createServer((req, res) => {
    const base = `http://127.0.0.1:${stub.address().port}`;
    if (req.url === "/repos/MorvaskOnline/Morvask-Online-Server/releases/latest") {
      res.writeHead(200, { "Content-Type": "application/json" });
      return res.end(JSON.stringify({ tag_name: "2025.1", assets: [{ name: "release-windows.zip", size: release.length, browser_download_url: `${base}/release-windows.zip` }] }));
    }
    const zip = { "/release-windows.zip": release, "/MorvaskOnline/Morvask-Online-Server/archive/refs/heads/master.zip": repository }[req.url];
    res.writeHead(zip ? 200 : 404, { "Content-Type": "application/zip" });
    res.end(zip);
  });
  await new Promise((resolve) => stub.listen(0, "127.0.0.1", resolve));
  const stubBase = `http://127.0.0.1:${stub.address().port}`;

  server = await startServer({
    env: {
      PATH: `${join(folder, "bin")}:${process.env.PATH}`,
      HOME: folder,
      XDG_DATA_HOME: join(folder, "data"),
      XDG_CONFIG_HOME: join(folder, "config"),
      MORVASK_URL_CODE_API: stubBase,
      MORVASK_URL_CODE_ARCHIVE: stubBase,
      MORVASK_TEST_LOOPBACK_HTTP: "1",
      ZONE_RELAY: join(folder, "relay.mjs"),
      ZONE_SCRIPT: join(folder, "zone.script"),
      ZONE_PIDS: join(folder, "zone.pids"),
      STANDIN: standinProgram,
    },
  });
  browser = await launchBrowser();
  browser.context.on("page", (p) => p.on("pageerror", (err) => errors.push(`${p.url()}: ${err.message}`)));
  page = await browser.context.newPage();
  await page.setViewportSize({ width: 1400, height: 1000 });
  await page.goto(server.url);
  await page.evaluate(() => {
    localStorage.setItem("active_view", "local-server");
    localStorage.setItem("mvk2-last-alias", "E2E Pilot");
    localStorage.setItem("mzs_skip_game_files_modal", "true");
  });
  await page.reload();
});

after(async () => {
  if (page) {
    await invokeInPage(page, server, "stop_zone_server").catch(() => {});
    await invokeInPage(page, server, "net_disconnect").catch(() => {});
  }
  // The zone runs in a process group of its own and outlives the program when a test failed
  // before "Stop"; its processes hold this runner's pipes, so end them here.
  const pidFile = folder && join(folder, "zone.pids");
  if (pidFile && existsSync(pidFile)) {
    for (const pid of readFileSync(pidFile, "utf8").split("\n").filter(Boolean).map(Number)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already ended
      }
    }
  }
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  await new Promise((resolve) => (stub ? stub.close(resolve) : resolve()));
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const shot = (name) => page.screenshot({ path: join(output, `${name}.png`) });
const button = (name, exact = true) => page.getByRole("button", { name, exact });

async function waitFor(what, check, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

test("the wizard downloads the release, syncs the scripts and picks the zone defaults", async () => {
  const wizard = page.getByTestId("setup-wizard");
  await page.getByText("Server & Bots").waitFor();
  await wizard.getByText("Windows Native").waitFor();
  assert.match(await wizard.textContent(), /\.NET Runtime \(system\)8\.0\.11/);
  await shot("1-runtime");
  await button("Next").click();

  assert.equal(await button("Next").isDisabled(), true);
  await button("Download Latest Release").click();
  const ready = wizard.getByText(/^Server ready at: /);
  await ready.waitFor();
  const serverDir = (await ready.textContent()).replace("Server ready at: ", "");
  assert.ok(existsSync(join(serverDir, "ZezeRedeze.dll")), serverDir);
  await waitFor("the scripts sync", async () => existsSync(join(serverDir, "scripts", "GameTypes", "Blank", "blank.cs")));
  await shot("2-server-downloaded");
  await button("Next").click();

  await page.getByLabel("Morvask install path").fill(join(folder, "game"));
  assert.equal(await button("Next").isDisabled(), true);
  await button("Skip for now").click();
  await shot("3-install");
  await button("Next").click();

  await waitFor("the zone defaults", async () => /zoneConfig value="dodgeball\.cfg"/.test(readFileSync(join(serverDir, "server.xml"), "utf8")));
  await page.getByLabel("Game type").getByRole("option", { name: "GameType_Blank" }).waitFor({ state: "attached" });
  await waitFor("the game type default", async () => /gameType value="GameType_Blank"/.test(readFileSync(join(serverDir, "server.xml"), "utf8")));
  assert.equal(await page.getByLabel("Zone config").inputValue(), "dodgeball.cfg");
  await shot("4-zone");
  await button("Complete Setup").click();
  await page.getByTestId("server-status").getByText("Stopped").waitFor();
  assert.deepEqual(errors, []);
});

test("the page starts the server on its own port and shows the zone's log", async () => {
  zonePort = await freePortPair();
  await page.getByTestId("zone-details").locator("summary").click();
  await page.getByLabel("Port", { exact: true }).fill(String(zonePort));
  await page.getByTestId("zone-address").getByText(`127.0.0.1:${zonePort}`).waitFor();
  await button("▸ Start server").click();
  const log = page.getByTestId("server-log");
  await log.getByText(/Server started with PID \d+/).waitFor();
  await log.getByText(`zone listening 127.0.0.1:${zonePort}`).waitFor();
  await page.getByTestId("server-status").getByText("Running").waitFor();
  assert.match(await page.getByTestId("server-controls").textContent(), new RegExp(`PID \\d+ · native · 127\\.0\\.0\\.1:${zonePort}`));
  await shot("5-server-running");
});

test("Play with 3 bots enters the zone in the playground and the roster seats three bots", async () => {
  await page.getByLabel("Bot preset").selectOption("hunt");
  await page.getByLabel("Bot count").fill("3");
  const play = button("▶ Play with 3 bots");
  await play.waitFor();
  await shot("6-bots-panel");
  await play.click();

  await page.getByTestId("playground-launcher").waitFor({ timeout: 30000 });
  await waitFor("the zone entry", async () => (await invokeInPage(page, server, "net_state")).value === "in_zone");
  await page.getByTestId("playground-game").waitFor({ timeout: 60000 });
  const hostPage = await waitFor("the bot-host window", async () => browser.context.pages().find((p) => p.url().includes("window=bothost")));
  await shot("7-in-zone");

  // back through the launcher to the local-server view; the bots stay in the zone
  await button("Exit Playground (ESC)").click();
  await button("← Home").click();
  await page.getByRole("button", { name: /^Develop/ }).click();
  await page.getByRole("button", { name: /^Local Server/ }).first().click();
  const seated = page.getByTestId("roster-seated");
  await seated.getByText("3/3 seated").waitFor({ timeout: 60000 });
  assert.equal(await page.getByTestId("bot-tile").count(), 3);
  await shot("8-roster");
  await hostPage.screenshot({ path: join(output, "8-bot-host-window.png") });
});

test("Remove bots and Stop leave no process behind", async () => {
  await button("Remove bots").click();
  await button("Remove bots").waitFor({ state: "detached", timeout: 30000 });
  await waitFor("the bridge to hold no bot socket", async () => {
    const stats = await invokeInPage(page, server, "udp_stats");
    return stats.status === 200 && stats.value.length === 0;
  });
  await invokeInPage(page, server, "net_disconnect");

  await button("Stop").click();
  await page.getByTestId("server-status").getByText("Stopped").waitFor();
  const pids = readFileSync(join(folder, "zone.pids"), "utf8").trim().split("\n").map(Number);
  // the relay and one stand-in per client: the player and three bots
  assert.ok(pids.length >= 5, pids.join(","));
  await waitFor("every zone process to end", async () => pids.every((pid) => !alive(pid)), 10000);
  assert.deepEqual(await invokeInPage(page, server, "is_server_running"), { status: 200, value: false });
  await shot("9-stopped");
  assert.deepEqual(errors, []);
});
