// SIGTERM to `--serve` while a zone server (with a child of its own), a bot proxy and runner
// and an ffmpeg run are going: when the program has ended, none of them is left running.
// Fake programs first on PATH note their pids.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startServer } from "./harness.mjs";

const fakes = {
  dotnet: `#!/bin/sh
if [ "$1" = "--list-runtimes" ]; then
  echo "Microsoft.NETCore.App 8.0.11 [/opt/dotnet/shared/Microsoft.NETCore.App]"
  exit 0
fi
sleep 60 &
echo $! > "$PIDS/server-child"
echo $$ > "$PIDS/server"
exec sleep 60
`,
  node: `#!/bin/sh
echo $$ > "$PIDS/node-$$"
exec sleep 60
`,
  ffmpeg: `#!/bin/sh
echo $$ > "$PIDS/ffmpeg"
exec sleep 60
`,
};

let folder;
let pids;
let server;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-exit-"));
  pids = join(folder, "pids");
  mkdirSync(pids);
  mkdirSync(join(folder, "bin"));
  for (const [name, text] of Object.entries(fakes)) {
    writeFileSync(join(folder, "bin", name), text);
    chmodSync(join(folder, "bin", name), 0o755);
  }
  const checkout = join(folder, "checkout");
  mkdirSync(join(checkout, "bots"), { recursive: true });
  mkdirSync(join(checkout, "node_modules", "tsx", "dist"), { recursive: true });
  writeFileSync(join(checkout, "bots", "run.ts"), "");
  writeFileSync(join(checkout, "node_modules", "tsx", "dist", "cli.mjs"), "");
  const appData = join(folder, "data", "com.delvik.morvask-zpk-studio");
  mkdirSync(appData, { recursive: true });
  writeFileSync(join(appData, "bots-repo.txt"), checkout);
  mkdirSync(join(folder, "srv"));
  writeFileSync(join(folder, "srv", "ZezeRedeze.dll"), "");
  writeFileSync(join(folder, "clip.webm"), "not really a recording");
  server = await startServer({
    env: { PATH: `${join(folder, "bin")}:${process.env.PATH}`, XDG_DATA_HOME: join(folder, "data"), PIDS: pids },
  });
});

after(async () => {
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const call = (command, args) =>
  fetch(`${server.origin}/ipc/${command}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Ipc-Token": server.token, "X-Ipc-Window": "main" },
    body: JSON.stringify(args),
  });

// Running, and not a zombie waiting for a parent to reap it.
const running = (pid) => {
  const stat = `/proc/${pid}/stat`;
  if (!existsSync(stat)) return false;
  try {
    return !/\) Z /.test(readFileSync(stat, "utf8"));
  } catch {
    return false;
  }
};

const waitFor = async (what, condition) => {
  for (let i = 0; i < 1000; i++) {
    if (condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  assert.fail(`timed out waiting for ${what}`);
};

test("a termination signal leaves none of the started programs running", async () => {
  const started = await call("start_zone_server", { serverPath: join(folder, "srv") });
  assert.equal(started.status, 200, await started.text());
  const spawned = await call("os_bots_spawn", {
    addr: "127.0.0.1:43213", serverDir: join(folder, "srv"), count: 1, brain: "", skill: null, cmds: null,
    sayThoughts: false, ovd: false, authPw: null, privateTeams: false,
  });
  assert.equal(spawned.status, 200, await spawned.text());
  // Answers only when ffmpeg has ended.
  const remux = call("remux_recording", { srcPath: join(folder, "clip.webm"), dstPath: join(folder, "clip.mp4") }).catch(
    () => null,
  );

  const allPids = () => readdirSync(pids).map((name) => Number(readFileSync(join(pids, name), "utf8").trim()));
  await waitFor("the fake programs", () => {
    const names = readdirSync(pids);
    return ["server", "server-child", "ffmpeg"].every((n) => names.includes(n)) && names.some((n) => n.startsWith("node-"));
  });
  const children = allPids();
  for (const pid of children) assert.ok(running(pid), `${pid} runs before the signal`);

  server.proc.kill("SIGTERM");
  const code = await new Promise((resolve) => server.proc.once("exit", (status, signal) => resolve(status ?? signal)));
  await remux;
  assert.equal(code, 0, server.stderr());
  await waitFor("every child to end", () => children.every((pid) => !running(pid)));
});
