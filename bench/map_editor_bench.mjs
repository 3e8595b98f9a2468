// Map editor load, run by hand: node bench/map_editor_bench.mjs [objects] [tiles] [textures] [frames]
// 1. Frames per second of the editor's canvas in headless Chromium while the camera pans across a
//    generated map of 5,000 objects (50 textures) over 2,000 floor tiles (10 textures), at the
//    editor's starting zoom of 0.2, every frame synced and drawn.
// 2. Time to open a compiled map of 500 textures (one object each) through the editor's open
//    flow: manifest, extraction to the temporary folder, texture loads, thumbnails and apply.
// Needs the built program and its test page (MORVASK_BUILD_DIR, default build/test).
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildDir, gotoTestPage, invokeInPage, launchBrowser, openTestPage, startServer, testPageDir } from "../tests/e2e/harness.mjs";

const objectCount = Number(process.argv[2] ?? 5000);
const tileCount = Number(process.argv[3] ?? 2000);
const textureCount = Number(process.argv[4] ?? 500);
const frames = Number(process.argv[5] ?? 240);

if (!existsSync(join(buildDir, "morvask_zpk_studio")) || !existsSync(testPageDir)) {
  console.log(`map editor bench: skipped (no program or test page in ${buildDir})`);
  process.exit(0);
}

const work = mkdtempSync(join(tmpdir(), "morvask-map-editor-bench-"));
const server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
const browser = await launchBrowser();
try {
  const page = await openTestPage(browser, server);
  await page.setViewportSize({ width: 1280, height: 720 });
  await gotoTestPage(page, server);
  await page.waitForFunction(() => typeof window.__mountMapEditorBench === "function");

  // A compiled map of `textureCount` 64 x 64 textures, built by the real compiler.
  const imapPath = join(work, "many-textures.imap");
  const input = await page.evaluate(
    ({ path, count }) => {
      const side = 64;
      const embedded = {};
      const objects = [];
      for (let i = 0; i < count; i++) {
        const bytes = new Uint8Array(side * side * 4);
        for (let p = 0; p < side * side; p++) bytes.set([(i * 7) % 256, (p >> 6) % 256, (i * 13 + p) % 256, 255], p * 4);
        let text = "";
        for (let k = 0; k < bytes.length; k += 0x8000) text += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
        const id = `set_${Math.floor(i / 50)}/texture_${i}.png`;
        embedded[id] = { width: side, height: side, rgba_base64: btoa(text) };
        objects.push({ id: `obj-${i}`, asset_id: id, x: (i % 25) * 100, y: Math.floor(i / 25) * 100, rotation: 0, scale: 1, ref_texture_width: side, ref_texture_height: side });
      }
      return { output_path: path, map_name: "many-textures", objects, floor_tiles: [], turrets: [], camera_x: 0, camera_y: 0, zoom: 0.2, grid_size: 100, asset_scale: 1, texture_paths: {}, embedded_textures: embedded };
    },
    { path: imapPath, count: textureCount },
  );
  const compiled = await invokeInPage(page, server, "compile_map", { input });
  if (compiled.status !== 200) throw new Error(`compile_map: ${JSON.stringify(compiled.error)}`);

  const result = await page.evaluate(
    async ({ objects, tiles, frames, imapPath }) => {
      const host = document.createElement("div");
      host.style.cssText = "position:fixed;inset:0";
      document.body.appendChild(host);
      const bench = await window.__mountMapEditorBench(host, objects, tiles);
      bench.panFps(10);
      const fps = bench.panFps(frames);
      const opened = await bench.openMap(imapPath);
      bench.destroy();
      return { fps, opened };
    },
    { objects: objectCount, tiles: tileCount, frames, imapPath },
  );
  console.log(`panning (1280 x 720, zoom 0.2, ${objectCount} objects over ${tileCount} floor tiles): ${result.fps.toFixed(1)} frames per second over ${frames} frames`);
  console.log(
    `opening a map of ${textureCount} textures: ${result.opened.ms.toFixed(0)} ms (${result.opened.objects} objects, ${result.opened.textures} map textures; status "${result.opened.status}")`,
  );
} finally {
  await browser.close().catch(() => {});
  await server.stop().catch(() => {});
  rmSync(work, { recursive: true, force: true });
}
