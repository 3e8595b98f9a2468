// Bot body loop time: 48 bots of the "hunt" preset, each with its own copy of a walled 48 x 32
// tile zone, spawned and fighting six enemies that circle the zone, run on a simulated clock in
// 10 ms loop steps (physics, incoming fire, the brain every 100 ms, vehicle updates). It reports
// the wall time of one bot's 10 ms loop step and of one simulated second per bot.
// Run by hand: node bench/bench_bots.mjs [simulated seconds]. The modules are bundled first (as
// the page gets them), so the numbers match the browser's code.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath, pathToFileURL } from "node:url";

const webRoot = fileURLToPath(new URL("../web/", import.meta.url));
const require = createRequire(join(webRoot, "package.json"));
const { build } = require("rolldown");

const BOTS = 48;
const ENEMIES = 6;
const seconds = Number(process.argv[2] ?? 20);

const dir = mkdtempSync(join(tmpdir(), "morvask-bot-body-bench-"));
try {
  const entry = join(dir, "entry.ts");
  const modules = ["bots/botBody", "bots/botConfig", "bots/brain/brainFactory", "bots/testing/fakeClient", "bots/testing/zoneFixture", "game/random"];
  writeFileSync(entry, modules.map((m) => `export * from ${JSON.stringify(join(webRoot, "src", m))};`).join("\n"));
  const file = join(dir, "bots.mjs");
  await build({ input: entry, output: { file, format: "esm" }, logLevel: "silent", cwd: webRoot });
  const m = await import(pathToFileURL(file).href);

  // A simulated clock whose intervals are timed one by one: the bots' 10 ms loops.
  let now = 0;
  let nextId = 1;
  const jobs = new Map();
  const schedule = (run, ms, every) => {
    const id = nextId++;
    jobs.set(id, { run, at: now + Math.max(0, ms), every });
    return id;
  };
  const timers = {
    setTimeout: (run, ms) => schedule(run, ms, null),
    clearTimeout: (id) => jobs.delete(id),
    setInterval: (run, ms) => schedule(run, ms, Math.max(1, ms)),
    clearInterval: (id) => jobs.delete(id),
    now: () => now,
  };
  let loopMs = 0;
  let loopRuns = 0;
  const advanceTo = (end) => {
    for (;;) {
      let due = null;
      for (const [id, job] of jobs) if (job.at <= end && (!due || job.at < due[1].at)) due = [id, job];
      if (!due) break;
      const [id, job] = due;
      now = job.at;
      if (job.every === null) jobs.delete(id);
      else job.at += job.every;
      const started = performance.now();
      job.run();
      if (job.every !== null) {
        loopMs += performance.now() - started;
        loopRuns++;
      }
    }
    now = end;
  };

  const spec = { addr: "127.0.0.1:5000", serverXmlPath: m.FIXTURE_SERVER_XML, preset: "hunt", bots: [], staggerMs: 1000, loginHoldMs: 0, arena: "", sayThoughts: false, rosterSize: BOTS, tripleThreat: null, hostSeat: 0 };
  const files = m.fixtureZoneFiles({ freeRifle: true });
  const nets = [];
  for (let i = 0; i < BOTS; i++) {
    const alias = `Bot${i + 1}`;
    const seat = { alias, bindAddr: "127.0.0.2", botIndex: i % 6, globalSeat: i };
    const config = { ...m.botConfigFor(spec, seat, { log: () => {} }), skill: "Marine", dynamicSkill: false };
    const net = m.fakeClient();
    const bot = m.createBotBody(config, { client: net.client, files, timers, log: () => {}, random: m.mulberry32(i + 1), brainFactory: m.presetBrainFactory });
    bot.start();
    const id = 100 + i;
    net.deliver(
      { type: "Connected" },
      { type: "LoginResult", success: true, message: "" },
      { type: "AssetReady", assets: [] },
      { type: "ArenaEntered" },
      { type: "PlayerEnter", player_id: id, alias, team_name: "", squad_name: "", vehicle_type_id: 2, team_id: 1 },
      { type: "Skills", experience: 0, experience_remaining: 0, skill_ids: [m.MARINE_SKILL_ID] },
    );
    for (let e = 0; e < ENEMIES; e++) net.deliver({ type: "PlayerEnter", player_id: 10 + e, alias: `Foe${e}`, team_name: "", squad_name: "", vehicle_type_id: 2, team_id: 2 });
    nets.push({ net, id, bot });
  }
  advanceTo(300);
  nets.forEach(({ net, id }, i) => {
    net.deliver({ type: "BindVehicle", vehicle_id: id, vehicle2_id: 0, inhabitant_id: id, is_spectator_vehicle: false });
    net.deliver({ type: "PlayerWarpEx", warp_flags: 4, invuln_time: 0, position_x: 64 + (i % 8) * 80, position_y: 64 + Math.floor(i / 8) * 64, warp_radius: 0, energy: 0, yaw: 0 });
  });
  advanceTo(2000);
  loopMs = 0;
  loopRuns = 0;
  let shots = 0;
  const wallStarted = performance.now();
  for (let t = 2000; t < 2000 + seconds * 1000; t += 100) {
    // The enemies circle the zone and are reported every 100 ms.
    for (const { net } of nets) {
      for (let e = 0; e < ENEMIES; e++) {
        const angle = t / 3000 + (e * Math.PI * 2) / ENEMIES;
        const x = Math.round(384 + 280 * Math.cos(angle));
        const y = Math.round(256 + 180 * Math.sin(angle));
        net.deliver({ type: "PlayerUpdate", player_id: 10 + e, vehicle_id: 10 + e, position_x: x, position_y: y, position_z: 0, velocity_x: 0, velocity_y: 0, velocity_z: 0, direction: 0, health: 100, yaw: 0, item_id: 0, tick_update: 0, cloaked: false });
      }
      shots += net.named("update").filter((c) => c[1].itemId > 0).length;
      net.clear();
    }
    advanceTo(t + 100);
  }
  const wallMs = performance.now() - wallStarted;
  const spawned = nets.filter(({ bot }) => bot.state().phase === "spawned").length;
  console.log(`${BOTS} bots (${spawned} spawned), ${seconds} s simulated, ${loopRuns} loop steps, ${shots} shots`);
  console.log(`loop step per bot: ${(loopMs / loopRuns).toFixed(4)} ms; one simulated second per bot: ${((loopMs / BOTS / seconds)).toFixed(2)} ms`);
  console.log(`whole run (with the enemies' updates): ${(wallMs / seconds).toFixed(1)} ms of wall time per simulated second for all ${BOTS} bots`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
