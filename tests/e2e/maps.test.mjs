// Compiled maps from a page in Chromium: the editor's map is compiled through the command,
// then read back by the readers and extracted to PNG files, and the textures come back as
// the pixels that went in.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, openAppPage, startServer } from "./harness.mjs";

let server;
let browser;
let page;
let folder;

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "morvask-e2e-maps-"));
  server = await startServer();
  browser = await launchBrowser();
  page = await openAppPage(browser, server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const pixels = (w, h, seed) => Buffer.from(Array.from({ length: w * h * 4 }, (_, i) => (i * seed + 3) & 255));

function editorMap(outputPath) {
  return {
    output_path: outputPath,
    map_name: "Harbour",
    objects: [
      {
        id: "crate-1", asset_id: "props/crate 01.png", x: 10, y: 20, rotation: 0.5, scale: 1,
        light: { enabled: true, type: "point" },
        warp: { enabled: true, destination: { type: "object", objectId: "crate-2" } },
      },
      ["crate-2", "props/crate 01.png", 30, 40, 0, 2],
    ],
    floor_tiles: [{ id: "floor-1", texture_id: "floor:stone", x: 0, y: 0 }],
    camera_x: 5, camera_y: 6, zoom: 1.25, grid_size: 32, asset_scale: 1,
    texture_paths: {},
    embedded_textures: {
      "props/crate 01.png": { rgba_base64: pixels(3, 2, 7).toString("base64"), width: 3, height: 2 },
      "floor:stone": [pixels(2, 2, 11).toString("base64"), 2, 2],
    },
  };
}

test("a map compiled through the command loads back with its defaults and pixels", async () => {
  const output = join(folder, "harbour.imap");
  const compiled = await invokeInPage(page, server, "compile_map", { input: editorMap(output) });
  assert.equal(compiled.status, 200, JSON.stringify(compiled));
  assert.match(compiled.value, /^Compiled map saved to .*harbour\.imap \(2 textures, \d+ bytes\)$/);
  assert.equal(readFileSync(output).subarray(0, 4).toString(), "IMAP");

  const loaded = await invokeInPage(page, server, "load_compiled_map", { path: output });
  assert.equal(loaded.status, 200, JSON.stringify(loaded));
  const { manifest, textures } = loaded.value;
  assert.deepEqual(Object.keys(manifest), [
    "name", "version", "objects", "floor_tiles", "turrets", "camera_x", "camera_y", "zoom", "grid_size", "asset_scale",
  ]);
  assert.equal(manifest.name, "Harbour");
  assert.equal(manifest.version, 1);
  assert.deepEqual(manifest.turrets, []);
  const [crate] = manifest.objects;
  assert.equal(crate.flip_x, null);
  assert.deepEqual(
    [crate.light.radius, crate.light.color, crate.light.pattern, crate.light.angle],
    [200, "#FFFFFF", "steady", null],
  );
  assert.deepEqual([crate.warp.cooldown, crate.warp.triggerRadius, crate.warp.destination.objectId], [3, 50, "crate-2"]);
  assert.equal(manifest.objects[1].scale, 2);
  const byId = Object.fromEntries(textures.map((t) => [t.id, t]));
  assert.deepEqual(Buffer.from(byId["props/crate 01.png"].rgba_base64, "base64"), pixels(3, 2, 7));
  assert.deepEqual([byId["floor:stone"].width, byId["floor:stone"].height], [2, 2]);

  const info = await invokeInPage(page, server, "load_imap_manifest", { path: output });
  assert.deepEqual(info.value.texture_ids, textures.map((t) => t.id));
  assert.equal(info.value.texture_count, 2);

  const batch = await invokeInPage(page, server, "load_imap_textures_batch", { path: output, startIndex: 1, batchSize: 5 });
  assert.deepEqual(batch.value, [textures[1]]);

  const extracted = await invokeInPage(page, server, "extract_imap_textures_to_temp", { path: output });
  assert.equal(extracted.status, 200, JSON.stringify(extracted));
  const crateFile = extracted.value.texture_paths["props/crate 01.png"];
  assert.match(crateFile, /\/textures\/props_crate_01\.png\.png$/);
  assert.deepEqual(readFileSync(crateFile).subarray(1, 4).toString(), "PNG");
  assert.match(extracted.value.texture_paths["floor:stone"], /\/floor_stone\.png$/);

  const cleaned = await invokeInPage(page, server, "cleanup_temp_textures", {});
  assert.deepEqual(cleaned, { status: 200, value: null });
  assert.equal(existsSync(crateFile), false);
});

test("a map the decoder refuses is rejected before anything is written", async () => {
  const output = join(folder, "refused.imap");
  const map = editorMap(output);
  map.objects[0].light = { type: "point" };
  const refused = await invokeInPage(page, server, "compile_map", { input: map });
  assert.equal(refused.status, 400);
  assert.match(refused.error, /missing field `enabled`/);
  assert.equal(existsSync(output), false);

  const missing = await invokeInPage(page, server, "load_compiled_map", { path: join(folder, "absent.imap") });
  assert.equal(missing.status, 400);
  assert.match(missing.error, /^Failed to read \.imap file: /);
});
