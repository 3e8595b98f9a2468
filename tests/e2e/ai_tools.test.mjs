// The AI tools through the loopback backend with a local stub playing both image services:
// the services' addresses and keys, a generation on each provider, the hand-off to the
// clipping tool, and a director run written by the test.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { existsSync } from "node:fs";
import { answerFilePicker, invokeInPage, launchBrowser, openWindow, startServer } from "./harness.mjs";
import { addSprite, discPicture, savePng } from "./libraryFixtures.mjs";
import { startAiServicesStub } from "./aiServicesStub.mjs";

let stub;
let server;
let browser;
let page;
let dataHome;
const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/ai_tools", import.meta.url).pathname;

async function showView(appPage, id) {
  await appPage.evaluate((view) => localStorage.setItem("active_view", view), id);
  await appPage.reload();
}

const appData = () => join(dataHome, "com.delvik.morvask-zpk-studio");

before(async () => {
  dataHome = mkdtempSync(join(tmpdir(), "morvask-e2e-ai-"));
  stub = await startAiServicesStub();
  server = await startServer({
    env: { XDG_DATA_HOME: dataHome, MORVASK_URL_AI_OPENAI: `${stub.base}/`, MORVASK_URL_AI_GEMINI: stub.base },
  });
  browser = await launchBrowser();
  page = await openWindow(browser, server);
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await stub?.close();
  rmSync(dataHome, { recursive: true, force: true });
});

test("the page learns both AI services' addresses from the back end", async () => {
  const urls = await invokeInPage(page, server, "ai_service_urls");
  assert.deepEqual(urls.value, { openai: stub.base, gemini: stub.base });
});

test("AI keys are kept privately per service and never logged", async () => {
  assert.equal((await invokeInPage(page, server, "ai_key_load", { service: "openai" })).value, "");
  assert.equal((await invokeInPage(page, server, "ai_key_save", { service: "openai", key: " sk-secret-1 " })).value, null);
  assert.equal((await invokeInPage(page, server, "ai_key_save", { service: "gemini", key: "gm-secret-2" })).value, null);
  assert.equal((await invokeInPage(page, server, "ai_key_load", { service: "openai" })).value, "sk-secret-1");
  assert.equal((await invokeInPage(page, server, "ai_key_load", { service: "gemini" })).value, "gm-secret-2");
  assert.equal(statSync(join(appData(), "openai_api.key")).mode & 0o777, 0o600);
  const unknown = await invokeInPage(page, server, "ai_key_save", { service: "admin", key: "x" });
  assert.match(unknown.error, /unknown AI service/);
  assert.equal(server.stderr().includes("secret"), false);
  await invokeInPage(page, server, "ai_key_save", { service: "openai", key: "" });
  await invokeInPage(page, server, "ai_key_save", { service: "gemini", key: "" });
});

test("the upscaler moves an old key out of local storage and generates on each provider", async () => {
  mkdirSync(outputDir, { recursive: true });
  const app = await browser.context.newPage();
  await app.goto(server.url);
  await app.evaluate((key) => {
    localStorage.setItem("openai_api_key", key);
    localStorage.setItem("prompt_mode", "exact");
  }, stub.openaiKey);
  await invokeInPage(app, server, "ai_key_save", { service: "gemini", key: stub.geminiKey });
  await showView(app, "ai-generator");
  await app.getByLabel("Prompt").waitFor();
  await app.waitForFunction(() => localStorage.getItem("openai_api_key") === null);
  assert.equal((await invokeInPage(app, server, "ai_key_load", { service: "openai" })).value, stub.openaiKey);

  await app.getByLabel("Prompt").fill("a metal crate");
  await app.getByRole("button", { name: "🎨 Generate" }).click();
  await app.getByTestId("ai-generated-image").first().waitFor();
  await app.getByTestId("ai-progress").getByText("Complete! Cost: $0.167").waitFor();
  const generation = stub.requests.find((r) => r.path === "/v1/images/generations");
  assert.equal(JSON.parse(generation.body.toString()).prompt, "a metal crate");

  await app.getByLabel("Provider").selectOption("gemini");
  await app.getByRole("button", { name: "🎨 Generate" }).click();
  await app.getByTestId("ai-progress").getByText("Complete [Gemini]! Cost: $0.040").waitFor();
  assert.equal(await app.getByTestId("ai-generated-image").count(), 2);
  assert.ok(stub.requests.some((r) => r.path === "/v1beta/models/gemini-3-pro-image-preview:generateContent"));
  const stored = await app.evaluate(() => JSON.stringify({ ...localStorage }));
  assert.equal(stored.includes(stub.openaiKey) || stored.includes(stub.geminiKey), false);
  await app.screenshot({ path: join(outputDir, "generator.png") });

  // The newest image goes to the clipping tool and is separated there.
  await app.getByTitle("Send to Image Tools for background removal and object separation").first().click();
  await app.getByTestId("image-tools").waitFor();
  await app.getByRole("button", { name: "Auto Separate" }).click();
  await app.getByTestId("clip-status").getByText(/Separated \d+ objects/).waitFor({ timeout: 60000 });
  await app.getByRole("button", { name: "Re-detect" }).click();
  await app.getByTestId("clip-objects").waitFor({ timeout: 60000 });
  await app.screenshot({ path: join(outputDir, "clipping.png") });
  await app.close();
});

test("the director shows a run written by the test and answers through its inbox", async () => {
  const runs = join(dataHome, "runs");
  const run = join(runs, "crate-restyle");
  mkdirSync(run, { recursive: true });
  writeFileSync(join(run, "recipe.json"), JSON.stringify({ title: "Crate restyle", phases: [{ id: "p1", title: "Look" }] }));
  writeFileSync(join(run, "state.json"), JSON.stringify({
    title: "Crate restyle", updatedAt: new Date().toISOString(), log: [{ who: "claude", text: "first pass done" }],
    phases: [{ id: "p1", status: "awaiting-human" }], artifacts: [],
    awaiting: { phaseId: "p1", prompt: "Keep the rust?", options: ["yes", "no"] },
  }));
  const app = await browser.context.newPage();
  await app.goto(server.url);
  await app.evaluate((dir) => localStorage.setItem("ai_director_runs_path", dir), runs);
  await showView(app, "ai-director");
  await app.getByTestId("director-awaiting").getByText("Keep the rust?").waitFor({ timeout: 20000 });
  await app.getByRole("button", { name: "yes", exact: true }).click();
  await app.getByRole("button", { name: "transcript" }).click();
  const input = app.getByPlaceholder(/tell claude/);
  await input.fill("  hi  ");
  await input.press("Enter");
  await app.getByTestId("director-pending").filter({ hasText: "hi" }).waitFor();
  const lines = readFileSync(join(run, "inbox.jsonl"), "utf8").trim().split("\n").map((l) => JSON.parse(l));
  assert.deepEqual(lines.map(({ ts, ...rest }) => rest), [
    { type: "decision", phaseId: "p1", choice: "yes" },
    { type: "chat", text: "hi" },
  ]);
  await app.screenshot({ path: join(outputDir, "director.png") });
  await app.close();
});

test("a library sprite goes to the upscaler, its frames are queued and saved in the upscaled layout", async () => {
  const game = join(dataHome, "game");
  const scratch = join(dataHome, "scratch");
  const upscaled = join(dataHome, "upscaled");
  const sheets = join(dataHome, "sheets");
  for (const dir of [game, scratch, upscaled, join(sheets, "tanks")]) mkdirSync(dir, { recursive: true });
  const app = await browser.context.newPage();
  await app.setViewportSize({ width: 1353, height: 900 });
  await app.goto(server.url);
  await addSprite(app, server, {
    folder: scratch, name: "spark", bloPath: join(game, "effects.blo"), w: 64, h: 16, pixels: discPicture(64, 16, [255, 200, 40], 0, 4), frameWidth: 16, columns: 4,
  });
  await app.evaluate(({ game, upscaled, sheets }) => {
    localStorage.setItem("blo_library_directory", game);
    localStorage.setItem("upscaled_assets_path", upscaled);
    localStorage.setItem("upscaled_sheets_path", sheets);
    localStorage.setItem("ai_provider", "openai");
    localStorage.setItem("ai_model", "gpt-image-1");
    localStorage.setItem("prompt_mode", "exact");
  }, { game, upscaled, sheets });
  await showView(app, "library");
  await app.getByRole("button", { name: "Grid", exact: true }).click();
  await app.locator('[data-testid="library-grid"] [data-entry="spark.zpk"]').first().click();
  // The frame on show is the one sent, not the first.
  await app.getByTestId("sprite-play").getByText("⏸ Pause").click();
  await app.getByTestId("sprite-play").getByText("▶ Play").waitFor();
  for (let step = 0; step < 4 && !(await app.getByTestId("sprite-frame").textContent()).includes("Frame 3 / 4"); step++)
    await app.getByRole("button", { name: "▶", exact: true }).click();
  await app.getByTestId("sprite-frame").getByText("Frame 3 / 4").waitFor();
  // The test watches the status line of the preview for the texts it shows on the way.
  await app.evaluate(() => {
    const seen = (window.__statusSeen = []);
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid="library-ai-status"]')?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await app.getByRole("button", { name: "🤖 Send to AI Upscaler" }).click();
  await app.getByTestId("ai-context-sheet").waitFor();
  assert.equal(await app.getByTestId("ai-input-image").getAttribute("data-frame"), "2");
  assert.deepEqual(await app.evaluate(() => window.__statusSeen), ["Preparing...", "Creating combined context sheet..."]);
  assert.match(await app.getByLabel("Prompt").inputValue(), /orthographic top down spark$/);

  await app.getByRole("button", { name: "Queue All Frames" }).click();
  await app.getByTestId("ai-queue").getByText("spark - Frame 3").waitFor();
  await app.getByRole("button", { name: "Start" }).click();
  await app.waitForFunction(() => document.querySelectorAll('[data-testid="ai-queue"] [data-status="completed"]').length === 4, null, { timeout: 60000 });
  const edits = stub.requests.filter((r) => r.path === "/v1/images/edits");
  assert.equal(edits.length, 4);

  // The save picker proposes the upscaled layout; the test accepts the proposal.
  await app.getByTestId("ai-generated-image").first().getByRole("button", { name: "💾 Save" }).click();
  const picker = app.getByTestId("file-picker");
  await picker.getByTestId("picker-name").waitFor();
  // Listed, or (its folder not made yet) holding the whole proposed path.
  await app.waitForFunction(
    () => document.querySelector('[data-testid="file-picker"]')?.getAttribute("data-folder") || document.querySelector('[data-testid="picker-problem"]'),
  );
  await picker.getByTestId("picker-accept").click();
  const status = app.getByTestId("ai-save-status").getByText(/^✅ Saved to: /);
  await status.waitFor();
  const savedTo = (await status.textContent()).replace(/^✅ Saved to: /, "").trim();
  assert.match(savedTo, /upscaled\/map objects\/effects\/spark_0[1-4]\.png$/);
  assert.ok(existsSync(savedTo));

  // A cell of an upscaled sheet is saved from the library's third tab.
  await savePng(app, server, join(sheets, "tanks", "heavy.png"), 64, 64, discPicture(64, 64, [90, 200, 255]));
  await showView(app, "library");
  await app.getByRole("button", { name: "Upscaled Spritesheets" }).click();
  await app.getByRole("button", { name: "tanks/heavy.png" }).click();
  await app.getByRole("button", { name: "Save Frame 1" }).click();
  const saved = join(upscaled, "map objects", "tanks", "heavy_01.png");
  await app.getByTestId("sheet-save-status").getByText(`Saved: ${saved}`).waitFor();
  assert.ok(existsSync(saved));
  await app.screenshot({ path: join(outputDir, "upscaled-sheets.png") });

  // A custom sheet of picked frames goes to the upscaler as the main image.
  await app.getByRole("button", { name: "BLO Browser" }).click();
  await app.getByRole("button", { name: "Grid", exact: true }).click();
  await app.locator('[data-testid="library-grid"] [data-entry="spark.zpk"]').first().click();
  await app.getByRole("button", { name: "Sheet…" }).click();
  await app.getByRole("button", { name: "Custom Picker" }).click();
  const framePicker = app.getByTestId("custom-picker");
  await framePicker.getByText("Pick a ZPK from the left to browse frames").waitFor();
  await framePicker.getByText("No frames picked yet.").waitFor();
  await framePicker.getByRole("button", { name: "spark.zpk" }).click();
  await framePicker.locator('[data-frame="0"]').click();
  await framePicker.locator('[data-frame="3"]').click({ modifiers: ["Shift"] });
  await framePicker.getByTestId("picked-frames").getByText("(4)").waitFor();
  await app.locator('[data-testid="sheet-preview"][data-count="4"]').waitFor();
  assert.equal(await app.getByTestId("sheet-preview").getAttribute("data-width"), "1024");
  await app.screenshot({ path: join(outputDir, "custom-picker.png") });
  await app.getByLabel("Send sheet as main image").check();
  await app.getByRole("button", { name: "Send to AI Upscaler", exact: true }).click();
  await app.getByTestId("ai-input-image").getByText("spark.zpk (1024×1024)").waitFor();

  // The vehicle sheet takes its grid from the inputs beside the preview, starting from the sprite's own.
  await showView(app, "library");
  await app.getByRole("button", { name: "Grid", exact: true }).click();
  await app.locator('[data-testid="library-grid"] [data-entry="spark.zpk"]').first().click();
  assert.equal(await app.getByLabel("Columns (frames):").inputValue(), "4");
  await app.getByLabel("Total rows (angles):").fill("1");
  await app.getByLabel("Sample to rows:").fill("1");
  await app.getByRole("button", { name: "🚗 Vehicle Sheet" }).click();
  await app.getByTestId("ai-context-sheet").waitFor();
  assert.match(await app.getByLabel("Prompt").inputValue(), /^Upscale this 4×1 sprite sheet\..*\(1 angles, 360° apart\)/);

  // The combined context sheet goes out as the main image; the stub hands the edit's target back,
  // and that image is opened, zoomed, panned and separated in the clipping tool.
  await showView(app, "library");
  await app.getByRole("button", { name: "Grid", exact: true }).click();
  await app.locator('[data-testid="library-grid"] [data-entry="spark.zpk"]').first().click();
  await app.getByRole("button", { name: "Sheet…" }).click();
  await app.locator('[data-testid="sheet-preview"][data-count="4"]').waitFor();
  await app.getByLabel("Send sheet as main image").check();
  await app.getByRole("button", { name: "Send to AI Upscaler", exact: true }).click();
  await app.getByTestId("ai-input-image").getByText("spark.zpk (1024×1024)").waitFor();
  stub.echoEdits = true;
  try {
    await app.getByRole("button", { name: "🌟 Generate" }).click();
    await app.getByTestId("ai-review").getByText("→ 1024×1024 (1x scaled for AI)").waitFor();
    assert.ok(app.workers().some((w) => w.url().includes("aiImageWorker")), "the image was prepared in the AI image worker");
    await app.getByTestId("ai-review").getByRole("button", { name: "Generate", exact: true }).click();
    await app.getByTestId("ai-progress").getByText("Complete (edited)! Cost: $0.167").waitFor();
  } finally {
    stub.echoEdits = false;
  }
  await app.getByTitle("Send to Image Tools for background removal and object separation").first().click();
  const clipCanvas = app.getByTestId("clip-canvas");
  await app.waitForFunction(() => document.querySelector('[data-testid="clip-canvas"]')?.width === 1024);
  await app.getByRole("button", { name: "Zoom in" }).click();
  await app.getByTestId("clip-zoom").getByText("125%").waitFor();
  const box = await clipCanvas.boundingBox();
  const viewport = await app.getByTestId("clip-viewport").boundingBox();
  await app.mouse.move(viewport.x + 100, viewport.y + 100);
  await app.keyboard.down("Space");
  await app.mouse.down();
  await app.mouse.move(viewport.x + 160, viewport.y + 140, { steps: 4 });
  await app.mouse.up();
  await app.keyboard.up("Space");
  const moved = await clipCanvas.boundingBox();
  assert.equal(Math.round(moved.x - box.x), 60);
  assert.equal(Math.round(moved.y - box.y), 40);
  await app.getByRole("button", { name: "Auto Separate" }).click();
  await app.getByTestId("clip-status").getByText(/Separated \d+ objects/).waitFor({ timeout: 60000 });
  await app.getByRole("button", { name: "Re-detect" }).click();
  await app.getByTestId("clip-objects").waitFor({ timeout: 60000 });
  await app.screenshot({ path: join(outputDir, "clipping-context-sheet.png") });

  // Leaving the view saves the session at once; coming back offers it with the view as it was.
  await app.getByRole("button", { name: "Zoom in" }).click();
  const zoomBeforeLeaving = await app.getByTestId("clip-zoom").textContent();
  await app.getByLabel("Home", { exact: true }).click();
  // The page stays; only a reload would cut the save short, so wait for it to land.
  const storedZoom = () =>
    new Promise((resolve) => {
      const open = indexedDB.open("zpk-studio-sessions", 1);
      open.onsuccess = () => {
        const get = open.result.transaction("sessions").objectStore("sessions").get("clippingMagic_session");
        get.onsuccess = () => resolve(get.result?.zoom ?? null);
        get.onerror = () => resolve(null);
      };
      open.onerror = () => resolve(null);
    });
  for (let tries = 0; tries < 500 && (await app.evaluate(storedZoom)) !== 1.5625; tries++);
  await showView(app, "image-tools");
  await app.getByText("Restore previous session?").waitFor();
  await app.getByRole("button", { name: "Restore" }).click();
  await app.getByTestId("clip-zoom").getByText(zoomBeforeLeaving).waitFor();
  assert.equal(zoomBeforeLeaving, "156%");
  assert.equal(await app.evaluate(() => document.querySelector('[data-testid="clip-canvas"]').width), 1024);
  await app.close();
});

test("the clipping tool opens a render, separates its objects and exports them with a manifest", async () => {
  const art = join(dataHome, "art");
  mkdirSync(art, { recursive: true });
  const app = await browser.context.newPage();
  await app.goto(server.url);
  // Two bright squares 40 px apart on a dark render.
  const w = 160, h = 80;
  const pixels = [];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const a = x >= 20 && x < 60 && y >= 20 && y < 60;
      const b = x >= 100 && x < 140 && y >= 20 && y < 60;
      pixels.push(...(a ? [230, 70, 40, 255] : b ? [40, 210, 100, 255] : [8, 8, 12, 255]));
    }
  }
  const render = join(art, "render.png");
  await savePng(app, server, render, w, h, pixels);
  await showView(app, "image-tools");
  await app.getByRole("button", { name: "Browse Image..." }).click();
  await answerFilePicker(app, render);
  await app.getByRole("button", { name: "Auto Separate" }).click();
  await app.getByTestId("clip-status").getByText("Separated 2 objects").waitFor({ timeout: 60000 });
  await app.getByRole("button", { name: "Re-detect" }).click();
  await app.getByTestId("clip-objects").getByText("2 objects").waitFor({ timeout: 60000 });
  await app.getByRole("button", { name: "Export Objects" }).click();
  await app.getByTestId("clip-status").getByText("Done! Exported 2 objects to render_objects/").waitFor();
  const manifest = JSON.parse(readFileSync(join(art, "render_objects", "render_manifest.json"), "utf8"));
  assert.equal(manifest.objectCount, 2);
  assert.deepEqual(manifest.objects.map((o) => o.fileName), ["render_obj1.png", "render_obj2.png"]);
  assert.ok(existsSync(join(art, "render_objects", "render_obj2.png")));
  await app.close();
});
