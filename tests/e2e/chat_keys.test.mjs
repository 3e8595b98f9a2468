// The playground's chat and keys in Chromium against the loopback backend, offline: the command
// list and emoji picker of the chat window, a local command, the chat window's settings and
// frame, the macro panel and a macro fired with Alt, the social chat panel and the key-binding
// editor. A screenshot of each step is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { launchBrowser } from "./harness.mjs";
import { enterRecentZone, startOfflineZone } from "./playgroundFixtures.mjs";

const outputDir =
  process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/chat_keys", import.meta.url).pathname;

let zone;
let browser;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  zone = await startOfflineZone("morvask-e2e-chatkeys-");
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await zone?.stop();
});

const enterZone = (page) => enterRecentZone(page, zone, { width: 1100, height: 700 });

test("chat window, macros, social panel and key bindings in the playground", async () => {
  const page = await browser.context.newPage();
  page.on("pageerror", (err) => pageErrors.push(err.message));
  page.on("dialog", (d) => void d.accept());
  await enterZone(page);
  const chat = page.getByTestId("play-chat");
  const input = page.getByTestId("chat-input");

  // Command list: "?sq" offers the squad commands.
  await page.keyboard.press("Enter");
  await input.fill("?sq");
  const suggestions = page.getByTestId("chat-suggestions");
  await suggestions.getByText("?squadcreate").waitFor();
  assert.equal(await suggestions.locator("li").count(), 10);
  await page.screenshot({ path: join(outputDir, "1-command-list.png") });
  await input.press("Escape");

  // A local squad command offline.
  await input.fill("?squadcreate Wolves:pw");
  await input.press("Enter");
  await chat.getByText("Squad created: Wolves").waitFor();

  // Emoji picker puts the emoji into the input.
  await chat.getByTitle("Emoji picker").click();
  await page.getByTestId("emoji-picker").getByText("Objects").click();
  await page.getByTestId("emoji-picker").getByTitle("%rocket%").click();
  assert.equal(await input.inputValue(), "🚀");
  await page.screenshot({ path: join(outputDir, "2-emoji-picker.png") });
  await input.press("Enter");
  await chat.getByText("Player> 🚀").waitFor();

  // Settings panel and the window frame: dragging the top bar moves the window.
  await chat.getByTitle("Chat Settings").click();
  await page.getByTestId("chat-settings").waitFor();
  await page.screenshot({ path: join(outputDir, "3-chat-settings.png") });
  await page.getByTestId("chat-settings").getByLabel("Close settings").click();
  const before = await chat.boundingBox();
  const grip = await page.getByTestId("chat-grip").boundingBox();
  await page.mouse.move(grip.x + grip.width / 2, grip.y + grip.height / 2);
  await page.mouse.down();
  await page.mouse.move(grip.x + 100, grip.y - 120, { steps: 5 });
  await page.mouse.up();
  const moved = await chat.boundingBox();
  assert.ok(moved.x > before.x + 50 && moved.y < before.y - 60, `window moved from ${JSON.stringify(before)} to ${JSON.stringify(moved)}`);

  // Macro panel: edit macro 1, then fire it with Alt+Q.
  await page.locator("canvas").first().click({ position: { x: 500, y: 200 } });
  await page.keyboard.press("Control+KeyM");
  const panel = page.getByTestId("macro-panel");
  await panel.waitFor();
  await panel.getByTestId("macro-line-1").locator("button").click();
  await panel.getByLabel("Macro 1").fill("gg %selfname");
  await panel.getByLabel("Macro 1").press("Enter");
  await panel.getByTestId("macro-line-1").getByText("%selfname").waitFor();
  await page.screenshot({ path: join(outputDir, "4-macro-panel.png") });
  await page.locator("canvas").first().click({ position: { x: 830, y: 600 } }); // left of the HUD side bar
  await page.keyboard.press("Escape");
  await panel.waitFor({ state: "detached" });
  await page.keyboard.press("Alt+KeyQ");
  await chat.getByText("Player> gg Player").waitFor();

  // Social chat panel (F4).
  await page.keyboard.press("F4");
  const social = page.getByTestId("social-chat");
  await social.getByText("Squad created: Wolves").waitFor();
  await page.getByTestId("social-input").fill("?mark Bob, star, 2");
  await page.getByTestId("social-input").press("Enter");
  await social.getByText("Marked Bob (star, #ff1616)").waitFor();
  await page.screenshot({ path: join(outputDir, "5-social-chat.png") });
  await social.getByLabel("Close social chat").click();

  // Key-binding editor: rebind Forward, then cancel restores it.
  await page.getByRole("button", { name: "Keys", exact: true }).click();
  const editor = page.getByTestId("keybindings-editor");
  await editor.waitFor();
  await editor.getByTestId("bind-Forward").click();
  await editor.getByTestId("listen-prompt").waitFor();
  await page.keyboard.press("KeyK");
  await editor.getByTestId("bind-Forward").getByText("K", { exact: true }).waitFor();
  await page.screenshot({ path: join(outputDir, "6-key-editor.png") });
  await editor.getByRole("button", { name: "Cancel" }).click();
  await editor.waitFor({ state: "detached" });

  assert.deepEqual(pageErrors, []);
});
