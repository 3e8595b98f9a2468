// The local zone server commands from a page in Chromium: a fake "dotnet" first on PATH plays
// the server; start answers its pid, its output arrives as "server-log" events, stop ends it.
// The configuration commands answer through the same path.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { fakeDotnet, invokeInPage, launchBrowser, openWindow, startServer, subscribe } from "./harness.mjs";

// Plays a bot proxy or runner: notes its arguments, then keeps running.
const fakeNode = `#!/bin/sh
printf '%s\\n' "$@" > "$FAKE_NODE_DIR/call-$$.txt"
exec sleep 60
`;

let folder;
let serverDir;
let server;
let browser;
let page;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-server-"));
  mkdirSync(join(folder, "bin"));
  writeFileSync(join(folder, "bin", "dotnet"), fakeDotnet);
  chmodSync(join(folder, "bin", "dotnet"), 0o755);
  writeFileSync(join(folder, "bin", "node"), fakeNode);
  chmodSync(join(folder, "bin", "node"), 0o755);
  mkdirSync(join(folder, "calls"));
  serverDir = join(folder, "srv");
  mkdirSync(serverDir);
  writeFileSync(join(serverDir, "ZezeRedeze.dll"), "");
  server = await startServer({
    env: {
      PATH: `${join(folder, "bin")}:${process.env.PATH}`,
      XDG_DATA_HOME: join(folder, "data"),
      FAKE_NODE_DIR: join(folder, "calls"),
    },
  });
  browser = await launchBrowser();
  page = await openWindow(browser, server);
  await subscribe(page, server, "main", ["server-log", "server-started", "server-stopped"]);
});

after(async () => {
  // The harness's own end-of-file hook runs first and may already have ended the program's
  // process group, so these calls may find the program gone.
  if (page) {
    await invokeInPage(page, server, "os_bots_stop").catch(() => {});
    await invokeInPage(page, server, "stop_zone_server").catch(() => {});
  }
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const eventsNamed = (name, count) =>
  page.evaluate(
    async ({ name, count }) => {
      for (let i = 0; i < 1000; i++) {
        const found = window.__received.filter((m) => m.event === name);
        if (found.length >= count) return found.map((m) => m.payload);
        await new Promise((resolve) => setTimeout(resolve, 10));
      }
      return window.__received.filter((m) => m.event === name).map((m) => m.payload);
    },
    { name, count },
  );

test("start, output lines and stop of the zone server", async () => {
  const started = await invokeInPage(page, server, "start_zone_server", { serverPath: serverDir });
  assert.equal(started.status, 200, JSON.stringify(started));
  const pid = started.value;
  assert.ok(Number.isInteger(pid) && pid > 0);
  assert.deepEqual(await eventsNamed("server-started", 1), [pid]);

  const lines = await eventsNamed("server-log", 3);
  assert.deepEqual(lines.filter((l) => !l.startsWith("[ERR] ")), ["zone starting", "zone ready"]);
  assert.deepEqual(lines.filter((l) => l.startsWith("[ERR] ")), ["[ERR] zone warning"]);

  assert.deepEqual(await invokeInPage(page, server, "is_server_running"), { status: 200, value: true });
  assert.deepEqual(await invokeInPage(page, server, "get_server_pid"), { status: 200, value: pid });
  assert.deepEqual(await invokeInPage(page, server, "stop_zone_server"), { status: 200, value: null });
  assert.deepEqual(await invokeInPage(page, server, "is_server_running"), { status: 200, value: false });
  assert.deepEqual(await invokeInPage(page, server, "get_server_pid"), { status: 200, value: null });
  assert.throws(() => process.kill(pid, 0));
  assert.deepEqual(await invokeInPage(page, server, "force_kill_zone_server"), { status: 200, value: null });
  assert.deepEqual(await eventsNamed("server-stopped", 0), []);
});

test("a folder without a server is refused with its text", async () => {
  const empty = join(folder, "empty");
  mkdirSync(empty);
  assert.deepEqual(await invokeInPage(page, server, "start_zone_server", { serverPath: empty }), {
    status: 400,
    error: "ZezeRedeze executable not found (neither .exe nor .dll)",
  });
});

test("runtime status and the configuration files", async () => {
  const status = await invokeInPage(page, server, "detect_runtime", { serverPath: null });
  assert.deepEqual(status.value, {
    dotnet_installed: true,
    wsl_installed: false,
    runtime_mode: "windows",
    private_runtime_installed: false,
    system_runtime_versions: ["8.0.11"],
    private_runtime_versions: [],
    required_major: null,
    requirement_met: true,
  });
  assert.deepEqual(await invokeInPage(page, server, "check_dotnet_installed"), { status: 200, value: true });

  assert.deepEqual(await invokeInPage(page, server, "validate_server_path", { path: serverDir }), { status: 200, value: true });
  const config = (await invokeInPage(page, server, "read_server_config", { serverPath: serverDir })).value;
  assert.equal(config.zone_name, "Local Test Zone");
  const changed = { ...config, zone_name: `Tom's <"zone"> & more` };
  assert.deepEqual(await invokeInPage(page, server, "write_server_config", { serverPath: serverDir, config: changed }), {
    status: 200,
    value: null,
  });
  assert.match(readFileSync(join(serverDir, "server.xml"), "utf8"), /zoneName value="Tom&apos;s &lt;&quot;zone&quot;&gt; &amp; more"/);
  assert.deepEqual((await invokeInPage(page, server, "read_server_config", { serverPath: serverDir })).value, changed);

  const refused = await invokeInPage(page, server, "write_server_config", {
    serverPath: serverDir,
    config: { ...config, bind_port: 43213 },
  });
  assert.equal(refused.status, 400);
  assert.match(refused.error, /config.*integer `43213`, expected a string/);

  writeFileSync(join(serverDir, "assets", "zone.cfg"), "LvlFile=a.lvl\r\nVehFile=b.veh\r\n");
  assert.deepEqual((await invokeInPage(page, server, "list_zone_configs", { serverPath: serverDir })).value, ["zone.cfg"]);
  const level = { lvl_file: "n.lvl", veh_file: "", itm_file: "", rpg_file: "", nws_file: "", lio_file: "" };
  assert.deepEqual(
    await invokeInPage(page, server, "write_zone_level_config", { serverPath: serverDir, cfgName: "zone.cfg", config: level }),
    { status: 200, value: null },
  );
  assert.equal(readFileSync(join(serverDir, "assets", "zone.cfg"), "utf8"), "LvlFile=n.lvl\r\nVehFile=\r\n");
  const sync = await invokeInPage(page, server, "sync_scripts_xml", { serverPath: serverDir });
  assert.equal(sync.status, 400);
  assert.match(sync.error, /^Failed to read GameTypes directory: No such file or directory/);
  mkdirSync(join(serverDir, "scripts", "GameTypes", "CTF"), { recursive: true });
  assert.deepEqual(await invokeInPage(page, server, "sync_scripts_xml", { serverPath: serverDir }), { status: 200, value: 1 });
  assert.deepEqual(await invokeInPage(page, server, "list_game_types", { serverPath: serverDir }), {
    status: 200,
    value: ["GameType_CTF"],
  });
});

test("bot processes, snapshots and arena caps", async () => {
  assert.deepEqual(await invokeInPage(page, server, "os_bots_available"), { status: 200, value: false });
  assert.deepEqual(await invokeInPage(page, server, "os_bots_running"), { status: 200, value: false });
  assert.deepEqual(await invokeInPage(page, server, "os_bots_stop"), { status: 200, value: 0 });

  const checkout = join(folder, "checkout");
  mkdirSync(join(checkout, "bots"), { recursive: true });
  mkdirSync(join(checkout, "node_modules", "tsx", "dist"), { recursive: true });
  writeFileSync(join(checkout, "bots", "run.ts"), "");
  writeFileSync(join(checkout, "node_modules", "tsx", "dist", "cli.mjs"), "");
  const appData = join(folder, "data", "com.delvik.morvask-zpk-studio");
  mkdirSync(appData, { recursive: true });
  writeFileSync(join(appData, "bots-repo.txt"), checkout);
  assert.deepEqual(await invokeInPage(page, server, "os_bots_available"), { status: 200, value: true });

  const refused = await invokeInPage(page, server, "os_bots_spawn", {
    addr: "127.0.0.1:43213", serverDir, count: 2.5, brain: "", sayThoughts: false, ovd: false, privateTeams: false,
  });
  assert.equal(refused.status, 400);
  const spawned = await invokeInPage(page, server, "os_bots_spawn", {
    addr: "127.0.0.1:43213", serverDir, count: 1, brain: "", skill: null, cmds: null, sayThoughts: false,
    ovd: false, authPw: "secret-pw", privateTeams: false,
  });
  assert.deepEqual(spawned, { status: 200, value: "spawned 2 process(es) for 1 bot(s)" });
  assert.deepEqual(await invokeInPage(page, server, "os_bots_running"), { status: 200, value: true });
  assert.deepEqual(await invokeInPage(page, server, "os_bots_stop"), { status: 200, value: 2 });
  assert.deepEqual(await invokeInPage(page, server, "os_bots_running"), { status: 200, value: false });
  // The password went to the runner only, never to the program's own output.
  assert.doesNotMatch(server.stderr(), /secret-pw/);

  const now = Date.now();
  writeFileSync(join(serverDir, "botlogs", "osbots-g0.snap.json"), JSON.stringify({ ts: now, bots: [{ alias: "Bot1" }] }));
  assert.deepEqual(await invokeInPage(page, server, "os_bots_snapshots", { serverDir }), {
    status: 200,
    value: { bots: [{ alias: "Bot1" }], ts: now },
  });
  assert.deepEqual(await invokeInPage(page, server, "os_bots_snapshots", { serverDir: null }), {
    status: 200,
    value: { bots: [], ts: 0 },
  });

  writeFileSync(join(serverDir, "assets", "arena.cfg"), "[Arena]\nMaxPlayers = 40\nplayingMax=abc\n");
  assert.deepEqual(await invokeInPage(page, server, "zone_arena_caps", { serverDir, zoneConfig: "arena.cfg" }), {
    status: 200,
    value: [40, -1, -1],
  });
});
