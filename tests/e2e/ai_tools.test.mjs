// The AI tools through the loopback backend with a local stub playing both image services:
// the services' addresses and keys, a generation on each provider, the hand-off to the
// clipping tool, and a director run written by the test.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, openWindow, startServer } from "./harness.mjs";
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
