// The map editor in Chromium against the loopback backend: a generated objects folder (one
// image over 1024 pixels) and floor folder, "Reload All", objects placed on the grid, resized by
// a handle, dragged and the drag undone and redone, a light and a two-way warp set in the
// properties window (which moves and resizes), floor tiles painted and filled, "Save" through
// the real map compiler and "Open" of the saved file, saved again unchanged, then connected
// crates placed through the connection picker and an arrow key, and a warp's area destination
// drawn and dragged on the map. Dialogs are the
// page's own picker, answered with a typed path. Screenshots of each step go to
// build/e2e-output/map-editor/.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { answerFilePicker, collectPageErrors, invokeInPage, launchBrowser, startServer } from "./harness.mjs";
import { discPicture, savePng } from "./libraryFixtures.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/map-editor", import.meta.url).pathname;

let server;
let browser;
let work;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-map-editor-"));
  mkdirSync(join(work, "data"));
  server = await startServer({ env: { XDG_DATA_HOME: join(work, "data") } });
  browser = await launchBrowser();
  collectPageErrors(browser, pageErrors);
});

after(async () => {
  await browser?.close().catch(() => {});
  await server?.stop().catch(() => {});
  if (work) rmSync(work, { recursive: true, force: true });
});

const status = (page) => page.getByTestId("map-editor-status");

async function manifestOf(page, path) {
  const answer = await invokeInPage(page, server, "load_imap_manifest", { path });
  assert.equal(answer.status, 200, JSON.stringify(answer.error));
  return answer.value;
}

test("map editor: load folders, place, resize, drag, undo, light, warp, paint, fill, save and open", async (t) => {
  const objects = join(work, "objects");
  const floors = join(work, "floors");
  mkdirSync(join(objects, "walls"), { recursive: true });
  mkdirSync(floors, { recursive: true });

  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1920, height: 1000 });
  t.after(async () => {
    if (pageErrors.length > 0) console.log(`# page errors:\n${pageErrors.join("\n")}`);
    await page.screenshot({ path: join(outputDir, "last-state.png") }).catch(() => {});
  });
  await page.goto(server.url);
  await page.getByText("Play Morvask").waitFor();

  await savePng(page, server, join(objects, "walls", "crate.png"), 64, 64, discPicture(64, 64, [200, 140, 60]));
  await savePng(page, server, join(objects, "banner.png"), 1100, 120, discPicture(1100, 120, [60, 200, 90]));
  await savePng(page, server, join(floors, "stone.png"), 128, 128, new Array(128 * 128 * 4).fill(0).map((_, i) => (i % 4 === 3 ? 255 : (i * 7) % 255)));
  await savePng(page, server, join(floors, "sand.png"), 64, 64, new Array(64 * 64 * 4).fill(0).map((_, i) => (i % 4 === 3 ? 255 : i % 4 === 2 ? 40 : 220)));

  await page.evaluate(
    ({ objects, floors }) => {
      localStorage.setItem("upscaled_assets_path", objects);
      localStorage.setItem("floor_textures_path", floors);
      localStorage.setItem("active_view", "map-editor");
    },
    { objects, floors },
  );
  await page.reload();
  await page.getByTestId("map-editor").waitFor();
  await page.locator('[data-testid="map-canvas"] canvas').waitFor();

  await page.getByRole("button", { name: "Reload All" }).click();
  await page.locator('[data-asset-id="walls/crate.png"]').waitFor({ timeout: 30000 });
  await page.locator('[data-asset-id="banner.png"]').waitFor();
  await page.locator('[data-asset-id="sand.png"]').waitFor({ state: "attached" }).catch(() => {});
  await page.getByRole("button", { name: "Reload All" }).waitFor({ timeout: 30000 });
  await page.screenshot({ path: join(outputDir, "01-loaded.png") });

  // Place a crate near the canvas centre: snapping puts it on the 100-unit grid at (0, 0).
  await page.locator('[data-asset-id="walls/crate.png"]').click();
  const box = await page.getByTestId("map-canvas").boundingBox();
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  await page.mouse.click(cx + 7, cy + 9);
  await status(page).getByText(/^1 objects/).waitFor();
  await page.keyboard.press("Escape");
  await page.screenshot({ path: join(outputDir, "02-placed.png") });

  // Zoom in far enough for the resize handles (5 notches: 0.2 x 1.1^5), about the camera centre.
  await page.mouse.move(cx, cy);
  for (let i = 0; i < 5; i++) await page.mouse.wheel(0, -100);
  await status(page).getByText(/zoom 0\.32/).waitFor();
  const zoom = 0.2 * 1.1 ** 5;

  // Select it: the properties window opens with the crate's size.
  await page.mouse.click(cx, cy);
  const panel = page.getByTestId("properties-panel");
  await panel.waitFor();
  assert.equal(await page.getByTestId("properties-title").textContent(), "crate");
  // the badge gives the opaque box of the disc, a little inside the 64-pixel image
  const placedSize = Number((await page.getByTestId("selection-badge").textContent()).split("×")[0]);
  assert.ok(placedSize > 50 && placedSize <= 64, String(placedSize));

  // Resize by the south-east handle: both axes grow together.
  const corner = 32 * zoom;
  await page.mouse.move(cx + corner, cy + corner);
  await page.mouse.down();
  await page.mouse.move(cx + corner + 30, cy + corner + 30, { steps: 5 });
  await page.mouse.up();
  const resized = await page.getByTestId("selection-badge").textContent();
  const [w, h] = resized.split("×").map(Number);
  assert.ok(w > placedSize && w === h, resized);
  await page.screenshot({ path: join(outputDir, "03-resized.png") });

  // Drag it up by about 215 world units: it lands on the grid at (0, -200). Undo and redo it.
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  await page.mouse.move(cx, cy - 70, { steps: 6 });
  await page.mouse.up();
  await page.screenshot({ path: join(outputDir, "04-dragged.png") });
  await page.keyboard.press("Control+z");
  await status(page).getByText("Undo: Move object").waitFor();
  await page.keyboard.press("Control+y");
  await status(page).getByText("Redo: Move object").waitFor();

  // The properties window moves by its title and resizes by its corner.
  const before = await panel.boundingBox();
  const title = await page.getByTestId("properties-title").boundingBox();
  await page.mouse.move(title.x + 20, title.y + 5);
  await page.mouse.down();
  await page.mouse.move(title.x - 80, title.y + 25, { steps: 4 });
  await page.mouse.up();
  const grip = await page.getByTestId("properties-resize").boundingBox();
  await page.mouse.move(grip.x + 2, grip.y + 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + 52, grip.y - 98, { steps: 4 });
  await page.mouse.up();
  const after = await panel.boundingBox();
  assert.deepEqual([after.x - before.x, after.y - before.y, after.width - before.width, after.height - before.height], [-100, 20, 50, -100]);

  // Light: on, the torch preset, and its offset picked right of centre on the preview.
  await panel.getByRole("button", { name: /^Light Source OFF/ }).click();
  await panel.getByRole("button", { name: "Fire/Torch" }).click();
  const preview = panel.getByTestId("light-offset-preview");
  const pb = await preview.boundingBox();
  await preview.click({ position: { x: pb.width / 2 + 30, y: pb.height / 2 } });
  await panel.getByText(/^Offset/).waitFor();
  await page.screenshot({ path: join(outputDir, "05-light.png") });

  // A second crate left of the first (the properties window covers the right), then a warp
  // from the first to it, made two-way.
  await page.locator('[data-asset-id="walls/crate.png"]').click();
  await page.mouse.click(cx - 150, cy);
  await status(page).getByText(/^2 objects/).waitFor();
  await page.keyboard.press("Escape");
  await page.mouse.click(cx, cy - 200 * zoom);
  await panel.getByRole("button", { name: /^Warp OFF/ }).click();
  await panel.getByText("UNLINKED").waitFor();
  await panel.getByRole("button", { name: "🔗 Link Object" }).click();
  await page.mouse.click(cx - 500 * zoom, cy);
  await panel.getByText("LINKED", { exact: true }).waitFor();
  await panel.getByRole("button", { name: "🔄 Make Bidirectional" }).click();
  await page.screenshot({ path: join(outputDir, "06-warp.png") });

  // F1 shows the shortcut list; Escape closes it and leaves the selection.
  await page.keyboard.press("F1");
  await page.getByTestId("shortcut-list").getByText("Press F1 or ? to toggle").waitFor();
  await page.screenshot({ path: join(outputDir, "07-shortcuts.png") });
  await page.keyboard.press("Escape");
  await page.getByTestId("shortcut-list").waitFor({ state: "detached" });
  await panel.waitFor();

  // Paint two floor tiles side by side, then fill them with sand in one click.
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "🏗️ Floor", exact: true }).click();
  await page.locator('[data-asset-id="stone.png"]').click();
  const cell = 256 * zoom;
  await page.mouse.click(cx - cell / 2, cy + cell * 1.5);
  await page.mouse.click(cx - cell * 1.5, cy + cell * 1.5);
  await status(page).getByText(/2 tiles/).waitFor();
  await page.getByRole("button", { name: "Fill", exact: true }).click();
  await page.locator('[data-asset-id="sand.png"]').click();
  await page.mouse.click(cx - cell / 2, cy + cell * 1.5);
  await page.screenshot({ path: join(outputDir, "08-filled.png") });

  // Save through the real compiler.
  const saved = join(work, "arena.imap");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await answerFilePicker(page, saved);
  await page.waitForFunction(() => /compiled|Compiled|saved|Saved/.test(document.querySelector('[data-testid="map-editor-status"]')?.textContent ?? ""), null, { timeout: 30000 });
  assert.ok(existsSync(saved));
  const first = await manifestOf(page, saved);
  const [target, source] = [...first.manifest.objects].sort((a, b) => a.x - b.x);
  assert.deepEqual([source.asset_id, source.x, source.y, target.x, target.y], ["walls/crate.png", 0, -200, -500, 0]);
  assert.equal(source.ref_texture_width, 64);
  assert.ok(source.scale_x > 1 && source.scale_x === source.scale_y, JSON.stringify(source));
  assert.equal(target.scale_x ?? 1, 1);
  assert.equal(source.light.color, "#FF6B35");
  assert.equal(source.light.pattern, "flicker");
  assert.ok(source.light.offset_x > 0 && source.light.offset_y === 0, JSON.stringify(source.light));
  assert.deepEqual([source.warp.destination.type, source.warp.destination.objectId], ["object", target.id]);
  assert.deepEqual([target.warp.destination.objectId, target.warp.cooldown, target.warp.triggerRadius], [source.id, 3, 50]);
  assert.deepEqual(first.manifest.floor_tiles.map((tile) => tile.texture_id), ["sand.png", "sand.png"]);
  assert.deepEqual([...first.texture_ids].sort(), ["sand.png", "walls/crate.png"]);
  await page.screenshot({ path: join(outputDir, "09-saved.png") });

  // Open it again, then save it once more: the same positions, sizes, lights and warps come
  // back from the file's own textures.
  await page.getByRole("button", { name: "Open", exact: true }).click();
  await answerFilePicker(page, saved);
  await status(page).getByText(/Loaded compiled map: arena\.imap/).waitFor({ timeout: 30000 });
  await status(page).getByText(/^2 objects · 2 tiles/).waitFor();
  await page.screenshot({ path: join(outputDir, "10-opened.png") });
  const again = join(work, "arena-again.imap");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await answerFilePicker(page, again);
  await page.waitForFunction(() => /compiled|Compiled|saved|Saved/.test(document.querySelector('[data-testid="map-editor-status"]')?.textContent ?? ""), null, { timeout: 30000 });
  const second = await manifestOf(page, again);
  // Loading fills absent fields with their defaults (scale 1; an object destination's radius 100).
  const kept = (o) => ({
    id: o.id,
    at: [o.x, o.y],
    scale: [o.scale_x ?? 1, o.scale_y ?? 1],
    ref: o.ref_texture_width,
    light: o.light,
    warp: o.warp && [o.warp.enabled, o.warp.destination?.type, o.warp.destination?.objectId, o.warp.cooldown, o.warp.triggerRadius],
  });
  assert.deepEqual(second.manifest.objects.map(kept), first.manifest.objects.map(kept));
  assert.deepEqual(second.manifest.floor_tiles, first.manifest.floor_tiles);

  // Connections: from the compass, add the crate east of the crate and place it through the
  // picker; with one east connection, ArrowRight then places the next one at once.
  await page.getByRole("button", { name: "🎯 Objects", exact: true }).click();
  await page.mouse.click(cx, cy - 200 * zoom);
  await panel.getByTitle("East", { exact: true }).click();
  const picker = page.getByTestId("connection-picker");
  await picker.getByText("No connections defined").waitFor();
  await picker.getByRole("button", { name: "✏️ Edit" }).click();
  await picker.getByPlaceholder("Search assets...").fill("crate");
  await picker.locator('[data-add-connection="walls/crate.png"]').click();
  await picker.getByRole("button", { name: "✓ Edit Mode" }).click();
  await picker.locator('[data-connection="walls/crate.png"]').click();
  await picker.waitFor({ state: "detached" });
  await status(page).getByText(/^3 objects/).waitFor();
  await page.keyboard.press("ArrowRight");
  await status(page).getByText(/^4 objects/).waitFor();
  await page.screenshot({ path: join(outputDir, "11-connected.png") });

  // An area destination drawn on the map for the left crate's warp, then dragged there (whole
  // units), and the drag undone. The asset palette's window is put away to free the map.
  await page.getByRole("button", { name: "🎨 Assets" }).click();
  await page.getByTestId("asset-palette-window").waitFor({ state: "detached" });
  await page.mouse.click(cx - 500 * zoom, cy);
  await panel.getByRole("button", { name: "✏️ Draw Area" }).click();
  await panel.getByText(/Click and drag on the map to draw the destination area/).waitFor();
  await page.mouse.move(cx - 400, cy - 150);
  await page.mouse.down();
  await page.mouse.move(cx - 300, cy - 100, { steps: 5 });
  await page.mouse.up();
  const destination = panel.getByText(/^Destination: Area/);
  const areaAt = async () => (await destination.textContent()).match(/Area \((-?\d+), (-?\d+)\)/).slice(1).map(Number);
  const drawn = await areaAt();
  assert.ok(Math.abs(drawn[0] + 350 / zoom) < 5 && Math.abs(drawn[1] + 125 / zoom) < 5, String(drawn));
  await page.mouse.move(cx - 350, cy - 125);
  await page.mouse.down();
  await page.mouse.move(cx - 250, cy - 125, { steps: 5 });
  await page.mouse.up();
  const dragged = await areaAt();
  assert.ok(Math.abs(dragged[0] - drawn[0] - 100 / zoom) < 5 && dragged[1] === drawn[1], `${drawn} -> ${dragged}`);
  await page.screenshot({ path: join(outputDir, "12-warp-area.png") });
  await page.keyboard.press("Control+z");
  await status(page).getByText("Undo: Update object").waitFor();
  assert.deepEqual(await areaAt(), drawn);

  // Refused calls of other views (the update check has no service here) are not the editor's.
  assert.deepEqual(pageErrors.filter((e) => !e.includes("Failed to load resource")), []);
});
