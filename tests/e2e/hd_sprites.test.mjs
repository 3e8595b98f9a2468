// HD sprite services in Chromium (software WebGL) against the loopback backend: the HSV sprite
// filter's picture read back against its reference on the processor; baked atlases of generated
// textures written to a folder and loaded back; the playground's "HD Sprites" panel on an offline
// zone, whose lighting settings survive a reload while the HD overlay switch does not; HD floors
// and map objects of a generated zone drawn from their asset mappings. Screenshots are kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { invokeInPage, launchBrowser, startMountPage, startServer } from "./harness.mjs";
import { enterRecentZone, startOfflineZone, writeZone } from "./playgroundFixtures.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/hd_sprites", import.meta.url).pathname;

let mounted;
let page;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  mounted = await startMountPage("__mountHdSpritesTest", pageErrors);
  page = mounted.page;
  await page.evaluate(async () => {
    const host = document.createElement("div");
    host.style.cssText = "position:fixed;inset:0;z-index:9999;background:#000";
    document.body.appendChild(host);
    window.__hdSpritesTest = await window.__mountHdSpritesTest(host);
  });
});

after(async () => {
  await page?.evaluate(() => window.__hdSpritesTest?.destroy()).catch(() => {});
  await mounted?.stop().catch(() => {});
});

// An 8 × 4 sprite: a row of saturated and mixed solid colours, a row of greys and dark colours,
// and two rows of translucent pixels (light pixels near 180, shadow pixels 20 to 70) and transparent ones.
function sprite() {
  const solid = [
    [255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 0], [200, 40, 90], [30, 160, 220], [250, 128, 10], [90, 60, 200],
    [0, 0, 0], [255, 255, 255], [128, 128, 128], [40, 20, 10], [10, 40, 30], [77, 77, 120], [1, 2, 3], [240, 230, 220],
  ];
  const translucent = [20, 35, 50, 70, 180, 200, 245, 0];
  const px = [];
  for (const [r, g, b] of solid) px.push(r, g, b, 255);
  for (let row = 0; row < 2; row++) for (const a of translucent) px.push(180 - row * 60, 90, 40 + row * 100, a);
  return { px, w: 8, h: 4 };
}

test("the HSV sprite filter matches its reference on solid pixels and leaves translucent ones alone", async () => {
  const { px, w, h } = sprite();
  const cases = [
    [50, 0, 0],
    [-13, 0, 0],
    [0, 40, 0],
    [0, -60, 25],
    [0, 0, -100],
    [37, -25, 30],
    [100, 100, 100],
  ];
  for (const [hue, sat, val] of cases) {
    const got = await page.evaluate(([p, ww, hh, a, b, c]) => window.__hdSpritesTest.hsv(p, ww, hh, a, b, c), [px, w, h, hue, sat, val]);
    for (let i = 0; i < w * h; i++) {
      const o = i * 4;
      const gpu = got.gpu.slice(o, o + 4);
      const want = px[o + 3] === 255 ? got.reference.slice(o, o + 4) : got.plain.slice(o, o + 4);
      for (let c = 0; c < 4; c++) {
        assert.ok(Math.abs(gpu[c] - want[c]) <= 1, `settings ${hue}/${sat}/${val}, pixel ${i}: GPU ${gpu} vs ${want}`);
      }
    }
    if (val === -100) {
      for (let i = 0; i < 16; i++) assert.deepEqual(got.gpu.slice(i * 4, i * 4 + 3), [0, 0, 0], `pixel ${i} black`);
    }
  }
  await page.screenshot({ path: join(outputDir, "hsv_filter.png") });
  assert.deepEqual(pageErrors, []);
});

const bakeIn = (baseDir, specs) => page.evaluate(([dir, sp]) => window.__hdSpritesTest.bake(dir, sp), [baseDir, specs]);
const loadFrom = (keys, bases) => page.evaluate(([k, b]) => window.__hdSpritesTest.load(k, b), [keys, bases]);
const manifestOf = (baseDir) => JSON.parse(readFileSync(join(baseDir, "_baked", "manifest.json"), "utf8"));
const pagesIn = (baseDir) => readdirSync(join(baseDir, "_baked")).filter((n) => n.startsWith("page_")).sort();

test("a bake of generated textures writes pages and a manifest that the loader reads back", async () => {
  const baseDir = mkdtempSync(join(tmpdir(), "morvask-hd-bake-"));
  try {
    const specs = [
      // reduced to fit 4 × its 32 × 16 frame: 128 × 43
      { path: "Map Objects/Trees/Oak.png", w: 300, h: 100, frW: 32, frH: 16, rgb: [30, 160, 90] },
      // smaller than 4 × its frame: baked at its own size
      { path: "map textures\\grass.png", w: 20, h: 30, frW: 32, frH: 32, rgb: [200, 40, 40], solid: { x: 0.1, y: 0.2, w: 0.5, h: 0.75 } },
      ...Array.from({ length: 7 }, (_, i) => ({ path: `items/gem${i}.png`, w: 8 + i, h: 8, frW: 8, frH: 8, rgb: [10 * i, 20, 240] })),
    ];
    const { result, statuses } = await bakeIn(baseDir, specs);
    assert.deepEqual(result, { baked: 9, pages: 1, skipped: 0 });
    assert.deepEqual(statuses, ["Baking 0/9…", "Baking 8/9…", "Writing 1 atlas page…"]);

    const pages = pagesIn(baseDir);
    assert.equal(pages.length, 1);
    assert.match(pages[0], /^page_[0-9a-z]+_0\.png$/);
    const png = readFileSync(join(baseDir, "_baked", pages[0]));
    assert.equal(png.readUInt32BE(16), 4096);
    assert.equal(png.readUInt32BE(20), 4096);

    const manifest = manifestOf(baseDir);
    assert.equal(manifest.version, 1);
    assert.equal(manifest.lighting.specPower, 24);
    assert.match(manifest.bakedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.equal(Object.keys(manifest.entries).length, 9);
    const oak = manifest.entries["Map Objects/Trees/Oak.png"];
    const grass = manifest.entries["map textures\\grass.png"];
    assert.deepEqual([oak.w, oak.h, grass.w, grass.h], [128, 43, 20, 30]);
    assert.deepEqual(grass.s, { x: 0.1, y: 0.2, w: 0.5, h: 0.75 });
    assert.equal(oak.s, undefined);
    // tallest first: the 43 px oak opens the first shelf inside its 6 px padding, the grass follows after gap and padding
    assert.deepEqual([oak.page, oak.x, oak.y, grass.page, grass.x, grass.y], [pages[0], 6, 6, pages[0], 6 + 128 + 20, 6]);
    assert.equal(readFileSync(join(baseDir, "_baked", "manifest.json"), "utf8").split("\n")[1], '  "version": 1,');

    // the page holds the sprite and its edges extruded into the padding
    const pagePath = join(baseDir, "_baked", pages[0]);
    const px = (x, y) => page.evaluate(([p, a, b]) => window.__hdSpritesTest.filePixel(p, a, b), [pagePath, x, y]);
    assert.deepEqual(await px(grass.x + 5, grass.y + 5), [200, 40, 40, 255]);
    assert.deepEqual(await px(grass.x - 6, grass.y - 6), [55, 215, 215, 255], "corner pixel over the 6 × 6 square");
    assert.deepEqual(await px(grass.x + 10, grass.y + grass.h + 5), [200, 40, 40, 255], "bottom row over 6 rows");
    assert.deepEqual(await px(grass.x + grass.w + 7, grass.y + 5), [0, 0, 0, 0], "the gap stays empty");

    // keys with other separators, case or assets folder find their entries; unknown keys are absent
    const keys = ["Map Objects/Trees/Oak.png", "map textures/GRASS.png", "D:/Other/HD/map objects/trees/oak.png", "items/none.png"];
    const loaded = await loadFrom(keys, ["", baseDir]);
    assert.deepEqual(Object.keys(loaded).sort(), keys.slice(0, 3).sort());
    assert.deepEqual([loaded[keys[0]].w, loaded[keys[0]].h], [128, 43]);
    assert.deepEqual(loaded[keys[0]].centre, [30, 160, 90, 255]);
    assert.deepEqual(loaded[keys[1]].topLeft, [55, 215, 215, 255]);
    assert.deepEqual(loaded[keys[1]].centre, [200, 40, 40, 255]);
    assert.deepEqual(loaded[keys[1]].solid, { x: 0.1, y: 0.2, w: 0.5, h: 0.75 });
    assert.equal(loaded[keys[0]].solid, null);
    assert.deepEqual(pageErrors, []);
  } finally {
    rmSync(baseDir, { recursive: true, force: true });
  }
});

test("a bake lights each sprite with its normal map as the lighting formula says", async () => {
  const baseDir = mkdtempSync(join(tmpdir(), "morvask-hd-bake-"));
  try {
    // a flat normal, one tilted towards +x and one towards -y
    for (const [rgb, normal] of [[[180, 120, 60], [128, 128, 255]], [[90, 160, 220], [220, 128, 190]], [[200, 200, 200], [128, 40, 200]]]) {
      const { gpu, reference } = await page.evaluate(([dir, c, n]) => window.__hdSpritesTest.bakeLit(dir, c, n), [baseDir, rgb, normal]);
      for (let c = 0; c < 4; c++) assert.ok(Math.abs(gpu[c] - reference[c]) <= 1, `colour ${rgb}, normal ${normal}: baked ${gpu} vs ${reference}`);
    }
  } finally {
    rmSync(baseDir, { recursive: true, force: true });
  }
});

test("later bakes replace their keys, keep others while their page exists, and remove unnamed pages", async () => {
  const baseDir = mkdtempSync(join(tmpdir(), "morvask-hd-bake-"));
  try {
    const spec = (path, rgb) => ({ path, w: 10, h: 10, frW: 10, frH: 10, rgb });
    await bakeIn(baseDir, [spec("a.png", [10, 10, 10]), spec("b.png", [20, 20, 20])]);
    const [first] = pagesIn(baseDir);

    // a. baked again elsewhere; b. survives on the first page
    await new Promise((r) => setTimeout(r, 5));
    let out = await bakeIn(baseDir, [spec("a.png", [90, 90, 90])]);
    assert.deepEqual(out.result, { baked: 1, pages: 1, skipped: 1 });
    let m = manifestOf(baseDir);
    assert.equal(m.entries["b.png"].page, first);
    assert.notEqual(m.entries["a.png"].page, first);
    assert.equal(pagesIn(baseDir).length, 2);
    assert.deepEqual((await loadFrom(["a.png"], [baseDir]))["a.png"].centre, [90, 90, 90, 255]);

    // b. baked again too: the first page is named by nothing and goes
    await new Promise((r) => setTimeout(r, 5));
    await bakeIn(baseDir, [spec("b.png", [40, 40, 40])]);
    m = manifestOf(baseDir);
    assert.ok(!pagesIn(baseDir).includes(first));
    assert.deepEqual(pagesIn(baseDir).sort(), [...new Set(Object.values(m.entries).map((e) => e.page))].sort());

    // an entry whose page file is gone is dropped; a bake of nothing writes no page and keeps the rest
    rmSync(join(baseDir, "_baked", m.entries["a.png"].page));
    out = await bakeIn(baseDir, []);
    assert.deepEqual(out.result, { baked: 0, pages: 0, skipped: 1 });
    assert.equal(out.statuses.at(-1), "Writing 0 atlas pages…");
    assert.deepEqual(Object.keys(manifestOf(baseDir).entries), ["b.png"]);

    // a missing page leaves its keys out; a manifest naming a page outside the folder is not followed
    const mm = manifestOf(baseDir);
    mm.entries["c.png"] = { page: "page_gone_0.png", x: 6, y: 6, w: 4, h: 4 };
    mm.entries["d.png"] = { page: "../../escape.png", x: 6, y: 6, w: 4, h: 4 };
    writeFileSync(join(baseDir, "_baked", "manifest.json"), JSON.stringify(mm));
    assert.deepEqual(Object.keys(await loadFrom(["b.png", "c.png", "d.png"], [baseDir])), ["b.png"]);
  } finally {
    rmSync(baseDir, { recursive: true, force: true });
  }
});

test("the loader gives nothing without a manifest", async () => {
  const baseDir = mkdtempSync(join(tmpdir(), "morvask-hd-bake-"));
  try {
    assert.deepEqual(await loadFrom(["a.png"], ["", baseDir, join(baseDir, "missing")]), {});
    assert.ok(!existsSync(join(baseDir, "_baked")));
  } finally {
    rmSync(baseDir, { recursive: true, force: true });
  }
});

test("the HD Sprites panel keeps its lighting settings over a reload but not the HD overlay switch", async () => {
  const zone = await startOfflineZone("morvask-e2e-hd-panel-");
  const browser = await launchBrowser();
  try {
    const walkPage = await browser.context.newPage();
    const errors = [];
    walkPage.on("pageerror", (err) => errors.push(err.message));
    // the playground store reads the open panel at page start
    const enter = async () => {
      await walkPage.goto(zone.server.url);
      await walkPage.evaluate(() => localStorage.setItem("itm_playground_panels", JSON.stringify({ activePanel: "hd-sprites", panelPosition: { x: -1, y: -1 } })));
      await enterRecentZone(walkPage, zone, { width: 1100, height: 760 });
    };
    await enter();
    const panel = walkPage.getByTestId("hd-sprites-panel");
    await panel.waitFor();
    // the warp loading screen covers the world until the game is ready, then goes
    await walkPage.getByTestId("warp-loading").waitFor({ state: "detached", timeout: 30000 });

    await panel.getByLabel("HD Overlay Active").check();
    await panel.getByLabel("Lighting").check();
    await panel.getByLabel("Sun", { exact: true }).check();
    await panel.getByLabel("Ambient").fill("0.2");
    await panel.getByLabel("Spec pow").fill("64");
    await panel.getByLabel("Global Blend").fill("40");
    await panel.getByLabel("Cinematic lights + day/night").check();
    await panel.getByLabel("Light radius").fill("256");
    await panel.getByRole("button", { name: "Bake now" }).click();
    await walkPage.getByTestId("hd-bake-status").filter({ hasText: "Nothing to bake — load a map with HD sprites first" }).waitFor();
    await walkPage.screenshot({ path: join(outputDir, "hd_panel.png") });

    await enter();
    await panel.waitFor();
    assert.equal(await panel.getByLabel("HD Overlay Active").isChecked(), false);
    assert.equal(await panel.getByLabel("Lighting").isChecked(), true);
    assert.equal(await panel.getByLabel("Sun", { exact: true }).isChecked(), true);
    assert.equal(await panel.getByLabel("Ambient").inputValue(), "0.2");
    assert.equal(await panel.getByLabel("Spec pow").inputValue(), "64");
    assert.equal(await panel.getByLabel("Global Blend").inputValue(), "40");
    assert.equal(await panel.getByLabel("Cinematic lights + day/night").isChecked(), true);
    assert.equal(await panel.getByLabel("Light radius").inputValue(), "256");
    assert.equal(await walkPage.getByTestId("hd-bake-status").count(), 0);
    await walkPage.screenshot({ path: join(outputDir, "hd_panel_reloaded.png") });
    assert.deepEqual(errors, []);
  } finally {
    await browser.close().catch(() => {});
    await zone.stop().catch(() => {});
  }
});

/** Pixels of a screenshot of the page near each colour (within 12 per channel). */
async function countNear(p, png, colours) {
  return p.evaluate(
    async ({ data, colours }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const ctx = canvas.getContext("2d");
      ctx.drawImage(image, 0, 0);
      const px = ctx.getImageData(0, 0, image.width, image.height).data;
      const counts = Object.fromEntries(Object.keys(colours).map((k) => [k, 0]));
      for (let i = 0; i < px.length; i += 4)
        for (const [k, c] of Object.entries(colours)) if (c.every((v, j) => Math.abs(px[i + j] - v) <= 12)) counts[k]++;
      return counts;
    },
    { data: png.toString("base64"), colours },
  );
}

test("with HD art on, a zone's mapped floor and wall objects draw their HD images", async () => {
  const folder = mkdtempSync(join(tmpdir(), "morvask-e2e-hd-map-"));
  const zoneFolder = join(folder, "zone");
  const game = join(folder, "game");
  const hd = join(folder, "hd");
  for (const dir of [zoneFolder, game, join(hd, "map textures", "arena"), join(hd, "map objects", "arena")]) mkdirSync(dir, { recursive: true });
  const cfg = await writeZone(zoneFolder, game);
  const server = await startServer({ env: { XDG_DATA_HOME: join(folder, "data") } });
  const browser = await launchBrowser();
  try {
    const p = await browser.context.newPage();
    const errors = [];
    p.on("pageerror", (err) => errors.push(err.message));
    await p.setViewportSize({ width: 960, height: 600 });
    await p.goto(server.url);
    const colours = { floor: [250, 200, 20], wall: [20, 220, 120] };
    const image = (rgb) => Array.from({ length: 64 * 64 }, () => [...rgb, 255]).flat();
    await invokeInPage(p, server, "save_image_data", { imageData: image(colours.floor), width: 64, height: 64, outputPath: join(hd, "map textures", "arena", "floor.png") });
    await invokeInPage(p, server, "save_image_data", { imageData: image(colours.wall), width: 64, height: 64, outputPath: join(hd, "map objects", "arena", "wall.png") });
    const mapping = (id, zpkName, upscaledAssetPath) => ({ id, zpkRef: { bloFileName: "arena.blo", zpkName }, upscaledAssetPath, scaleFactor: 1, offsetX: 0, offsetY: 0, createdAt: 0, modifiedAt: 0 });
    const mappings = [mapping("m1", "floor.zpk", "map textures/arena/floor.png"), mapping("m2", "wall.zpk", "Map Objects/arena/wall.png")];
    await p.evaluate(({ cfg, game, hd, mappings }) => {
      localStorage.setItem("active_view", "playground");
      localStorage.setItem("playground_recent_cfgs", JSON.stringify([cfg]));
      localStorage.setItem("morvask_install_path", game);
      localStorage.setItem("upscaled_assets_path", hd);
      localStorage.setItem("asset-mapping-store", JSON.stringify({ state: { mappings }, version: 0 }));
      localStorage.setItem("itm_playground_panels", JSON.stringify({ activePanel: "hd-sprites", panelPosition: { x: -1, y: -1 } }));
    }, { cfg, game, hd, mappings });
    await p.reload();
    const row = p.getByRole("option", { name: /^arena\b/ });
    await row.getByText("LOCAL").waitFor();
    await row.dblclick();
    await p.getByTestId("playground-game").waitFor({ timeout: 30000 });
    await p.getByTestId("warp-loading").waitFor({ state: "detached", timeout: 30000 });
    await p.waitForTimeout(500);
    const before = await countNear(p, await p.screenshot({ path: join(outputDir, "hd_map_off.png") }), colours);
    assert.deepEqual(before, { floor: 0, wall: 0 });

    await p.getByTestId("hd-sprites-panel").getByText("Mapped Sprites (1 unique, 2 total)").waitFor();
    await p.getByTestId("hd-sprites-panel").getByLabel("HD Overlay Active").check();
    let after = before;
    for (let i = 0; i < 40 && (after.floor < 20000 || after.wall < 2000); i++) {
      await p.waitForTimeout(250);
      after = await countNear(p, await p.screenshot({ path: join(outputDir, "hd_map_on.png") }), colours);
    }
    assert.ok(after.floor >= 20000, `HD floor pixels: ${after.floor}`);
    assert.ok(after.wall >= 2000, `HD wall pixels: ${after.wall}`);

    await p.getByTestId("hd-sprites-panel").getByLabel("HD Overlay Active").uncheck();
    await p.waitForTimeout(500);
    assert.deepEqual(await countNear(p, await p.screenshot(), colours), { floor: 0, wall: 0 }, "switched off, the legacy art returns");
    assert.deepEqual(errors, []);
  } finally {
    await browser.close().catch(() => {});
    await server.stop().catch(() => {});
    rmSync(folder, { recursive: true, force: true });
  }
});
