// @vitest-environment node
// The page's sprite decoder and the back end's codec must agree: the same generated sprites
// are decoded here and through the built program's "render_zpk_rgba_batch" (its loopback
// backend, started with --serve), and every frame's RGBA bytes are compared.
// Runs when the program is built (MORVASK_BUILD_DIR, else build/test); the CI script builds
// it before the front-end suites.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ZPKParser, ZpkFlags } from "./zpk";
import { buildBlo, buildZpk, encodeRows, fixtureRandom, randomPixels, type FixtureFrame } from "./testing/zpkFixtures";

const buildDir = process.env.MORVASK_BUILD_DIR ?? new URL("../../../build/test", import.meta.url).pathname;
const program = join(buildDir, "morvask_zpk_studio");
const built = existsSync(program);
if (!built) console.warn(`[crosscheck] ${program} is not built; the back-end comparison is skipped`);

interface Server {
  origin: string;
  token: string;
  proc: ChildProcess;
}

async function startServer(): Promise<Server> {
  const proc = spawn(program, ["--serve"], {
    env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  proc.stderr!.on("data", (c) => (stderr += c));
  const url = await new Promise<string>((ok, fail) => {
    let out = "";
    const timer = setTimeout(() => fail(new Error(`no serving line; stderr:\n${stderr}`)), 30000);
    proc.stdout!.on("data", (chunk) => {
      out += chunk;
      const m = out.match(/serving (http:\/\/127\.0\.0\.1:\d+\/#token=[A-Za-z0-9_-]+)/);
      if (m) {
        clearTimeout(timer);
        ok(m[1]);
      }
    });
    proc.on("exit", (code) => fail(new Error(`program exited with ${code}; stderr:\n${stderr}`)));
  });
  const parsed = new URL(url);
  return { origin: parsed.origin, token: parsed.hash.replace("#token=", ""), proc };
}

// Generated sprites: every version, mirrored records, long rows, tokens past the width and a
// raw (NoCompression) sprite.
function generatedSprites(): { name: string; bytes: Uint8Array }[] {
  const rand = fixtureRandom(20261217);
  const frame = (w: number, h: number, signW = 1, signH = 1): FixtureFrame => ({
    x: Math.floor(rand() * 40) - 20,
    y: Math.floor(rand() * 40) - 20,
    width: w * signW,
    height: h * signH,
    payload: encodeRows(randomPixels(rand, w, h), w, h),
  });
  const palette = (k: number) => Math.floor(rand() * 0x1000000) ^ k;
  const sprites = ([2, 3, 4, 5] as const).map((version) => ({
    name: `v${version}.zpk`,
    bytes: buildZpk({
      version,
      palette,
      frames: [frame(13, 9), frame(31, 4, -1), frame(6, 17, 1, -1), frame(300, 3), frame(1, 1, -1, -1)],
    }),
  }));
  // Row 0: skip 2 then 8 literals into a 5-wide row; row 1: a literal count beyond the row's length.
  const clipped = [9, 2, 0x28, 1, 2, 3, 4, 5, 6, 7, 8, 0x05, 9];
  sprites.push({
    name: "clipped.zpk",
    bytes: buildZpk({ version: 4, palette, frames: [{ width: 5, height: 2, payload: clipped }] }),
  });
  const raw = Array.from({ length: 12 }, (_, i) => (i * 37) & 255);
  sprites.push({
    name: "raw.zpk",
    bytes: buildZpk({ version: 5, palette, flags: ZpkFlags.NoCompression, frames: [{ width: 4, height: -3, payload: raw }] }),
  });
  return sprites;
}

describe.skipIf(!built)("page decoder against the back end's codec", () => {
  let server: Server;
  let folder: string;

  beforeAll(async () => {
    folder = mkdtempSync(join(tmpdir(), "morvask-crosscheck-"));
    server = await startServer();
  }, 40000);

  afterAll(async () => {
    if (server?.proc.exitCode === null) {
      server.proc.kill("SIGTERM");
      await new Promise((r) => server.proc.once("exit", r));
    }
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it("gives the same RGBA bytes for every frame of every generated sprite", async () => {
    const sprites = generatedSprites();
    const archive = join(folder, "crosscheck.blo");
    writeFileSync(archive, buildBlo(sprites.map((s) => ({ name: s.name, data: s.bytes }))));
    const response = await fetch(`${server.origin}/ipc/render_zpk_rgba_batch`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Ipc-Token": server.token, "X-Ipc-Window": "main" },
      body: JSON.stringify({
        requests: sprites.map((s, index) => ({ blo_path: archive, entry_name: s.name, index, frame_indices: [], light_permutation: 0 })),
        params: { light_alpha_scale: 1, bake_alpha: 1, glow_boost: 0 },
      }),
    });
    expect(response.status).toBe(200);
    const raw = new Uint8Array(await response.arrayBuffer());
    const length = new DataView(raw.buffer).getUint32(0, true);
    const directory = JSON.parse(new TextDecoder().decode(raw.subarray(4, 4 + length))) as {
      i: number;
      ok: boolean;
      error?: string;
      frames: { w: number; h: number; x: number; y: number; o: number; s: number }[];
    }[];
    const blob = raw.subarray(4 + length);
    expect(directory).toHaveLength(sprites.length);
    for (const element of directory) {
      const { name, bytes } = sprites[element.i];
      expect(element.error, name).toBeUndefined();
      const sprite = ZPKParser.parse(bytes);
      expect(element.frames, name).toHaveLength(sprite.frames.length);
      element.frames.forEach((f, k) => {
        const frame = sprite.frames[k];
        expect([f.w, f.h, f.x, f.y], `${name} frame ${k}`).toEqual([frame.width, frame.height, frame.x, frame.y]);
        const page = ZPKParser.renderFrameToImageData(sprite, k);
        const back = blob.subarray(f.o, f.o + f.s);
        expect(Buffer.from(page.data).equals(Buffer.from(back)), `${name} frame ${k}`).toBe(true);
      });
    }
  });
});
