// Throughput of the page's level and sprite readers, in MB/s of file bytes, beside the back
// end's codec on the same sprite bytes (through "render_zpk_rgba_batch" on the built program's
// loopback backend, so its figure includes the call and the answer's transfer).
// Run: cd web && npx vitest bench --run bench/formats.bench.ts
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, bench, describe } from "vitest";
import { LVLParser, DEFAULT_FLOOR, defaultEntity, type LvlLevel } from "../src/formats/lvl";
import { ZPKParser } from "../src/formats/zpk";
import { buildBlo, buildZpk, encodeRows, fixtureRandom, randomPixels } from "../src/formats/testing/zpkFixtures";

const rand = fixtureRandom(7);
const totals = new Map<string, { bytes: number; ms: number }>();
function timed(name: string, bytes: number, run: () => unknown) {
  return () => {
    const start = performance.now();
    run();
    const t = totals.get(name) ?? { bytes: 0, ms: 0 };
    t.bytes += bytes;
    t.ms += performance.now() - start;
    totals.set(name, t);
  };
}

function fullSizeLevel(): Uint8Array {
  const side = 2080;
  const header = new Uint8Array(5152);
  header[0] = 6;
  const base = LVLParser.parse(header);
  const tiles = new Array(side * side);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      // Patches of floors with walls along some rows: runs of varied length, like real levels.
      const floor = ((x >> 5) + (y >> 4)) % 6;
      tiles[y * side + x] = { bitsA: floor, bitsB: (x >> 3) & 15, bitsC: y % 37 === 0 ? 3 : 0 };
    }
  }
  const floors = Array.from({ length: 6 }, (_, i) => (i === 0 ? DEFAULT_FLOOR : { fileName: "f_natural.blo", id: `Grass ${i}.zpk` }));
  const objects = Array.from({ length: 40 }, (_, i) => ({ fileName: "o_trees.blo", id: `t${i}.zpk` }));
  const entities = Array.from({ length: 20000 }, () => ({
    ...defaultEntity(),
    x: Math.floor(rand() * 30000),
    y: Math.floor(rand() * 30000),
    objectId: Math.floor(rand() * 40),
  }));
  const level: LvlLevel = { ...base, width: side, height: side, tiles, floors, objects, entities };
  const log = console.log;
  console.log = () => {};
  try {
    return LVLParser.serialize(level);
  } finally {
    console.log = log;
  }
}

function spriteSheet(): Uint8Array {
  const frames = Array.from({ length: 64 }, () => {
    const px = randomPixels(rand, 128, 128);
    return { width: 128, height: 128, payload: encodeRows(px, 128, 128) };
  });
  return buildZpk({ version: 5, frames });
}

const lvlBytes = fullSizeLevel();
const zpkBytes = spriteSheet();
const parsedSprite = ZPKParser.parse(zpkBytes);

describe("page readers", () => {
  bench(`LVL parse, 2080 x 2080 level (${(lvlBytes.length / 1e6).toFixed(2)} MB)`, timed("LVL parse", lvlBytes.length, () => LVLParser.parse(lvlBytes)), {
    iterations: 5,
  });
  bench(`ZPK parse, 64 frames of 128 x 128 (${(zpkBytes.length / 1e6).toFixed(2)} MB)`, timed("ZPK parse", zpkBytes.length, () => ZPKParser.parse(zpkBytes)));
  bench(
    "ZPK parse + RGBA render of every frame",
    timed("ZPK parse + render", zpkBytes.length, () => {
      const s = ZPKParser.parse(zpkBytes);
      for (let k = 0; k < s.frames.length; k++) ZPKParser.renderFrameToImageData(s, k);
    }),
  );
  bench("ZPK serialize", timed("ZPK serialize", zpkBytes.length, () => ZPKParser.serialize(parsedSprite)));
});

const program = join(process.env.MORVASK_BUILD_DIR ?? join(process.cwd(), "..", "build", "test"), "morvask_zpk_studio");
let server: Promise<{ origin: string; token: string; proc: ChildProcess; folder: string }> | null = null;

// Started on first use: benchmark mode runs no hooks around a group.
function backEnd() {
  server ??= new Promise((ok, fail) => {
    const folder = mkdtempSync(join(tmpdir(), "morvask-bench-"));
    writeFileSync(join(folder, "bench.blo"), buildBlo([{ name: "sheet.zpk", data: zpkBytes }]));
    const proc = spawn(program, ["--serve"], { env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0" }, stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    proc.on("exit", (code) => fail(new Error(`program exited with ${code}`)));
    proc.stdout!.on("data", (c) => {
      out += c;
      const m = out.match(/serving (http:\/\/\S+)/);
      if (m) {
        const url = new URL(m[1]);
        ok({ origin: url.origin, token: url.hash.replace("#token=", ""), proc, folder });
      }
    });
  });
  return server;
}

describe.skipIf(!existsSync(program))("back end on the same sprite bytes", () => {
  bench(
    "render_zpk_rgba_batch of the same sheet (call included)",
    async () => {
      const s = await backEnd();
      const start = performance.now();
      const r = await fetch(`${s.origin}/ipc/render_zpk_rgba_batch`, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Ipc-Token": s.token, "X-Ipc-Window": "main" },
        body: JSON.stringify({
          requests: [{ blo_path: join(s.folder, "bench.blo"), entry_name: "sheet.zpk", index: 0, frame_indices: [], light_permutation: 0 }],
          params: { light_alpha_scale: 1, bake_alpha: 1, glow_boost: 0 },
        }),
      });
      if (r.status !== 200) throw new Error(`render_zpk_rgba_batch answered ${r.status}: ${await r.text()}`);
      await r.arrayBuffer();
      const t = totals.get("back end render") ?? { bytes: 0, ms: 0 };
      t.bytes += zpkBytes.length;
      t.ms += performance.now() - start;
      totals.set("back end render", t);
    },
    {
      async teardown() {
        printTotals();
        if (!server) return;
        const s = await server;
        s.proc.kill("SIGTERM");
        rmSync(s.folder, { recursive: true, force: true });
        server = null;
      },
    },
  );
});

function printTotals() {
  for (const [name, t] of totals) console.log(`[bench] ${name}: ${(t.bytes / 1e6 / (t.ms / 1000)).toFixed(1)} MB/s`);
  totals.clear();
}
afterAll(printTotals);
