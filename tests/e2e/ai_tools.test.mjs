// The AI tools through the loopback backend: the AI services' addresses and keys, with a
// local stub playing both image services.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { invokeInPage, launchBrowser, openWindow, startServer } from "./harness.mjs";
import { startAiServicesStub } from "./aiServicesStub.mjs";

let stub;
let server;
let browser;
let page;
let dataHome;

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
