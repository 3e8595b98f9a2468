// The shipped front end carries no test mount: neither its built files nor the page the program
// serves define any of the hooks the end-to-end suites load from the separate test mount page.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { buildDir, launchBrowser, startServer, testPageDir } from "./harness.mjs";

const hooks = [
  "__openIpcTest", "__mountGameCanvasTest", "__buildTestZoneArchive", "__mountZoneCanvasTest",
  "__mountWorldRenderTest", "__simGoldenRun", "__mountNetSessionTest", "__mountFightTest",
];

function filesUnder(dir) {
  return readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => join(entry.parentPath, entry.name));
}

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test("no built file of the shipped front end names a test hook, while the test mount page does", () => {
  const shipped = filesUnder(join(buildDir, "web_dist")).filter((f) => /\.(js|html)$/.test(f));
  assert.ok(shipped.length > 0, "the shipped front end is built");
  for (const file of shipped) {
    const text = readFileSync(file, "utf8");
    for (const hook of hooks) assert.ok(!text.includes(hook), `${file} names ${hook}`);
  }
  const testing = filesUnder(testPageDir).map((f) => readFileSync(f, "utf8")).join("\n");
  for (const hook of hooks) assert.ok(testing.includes(hook), `the test mount page offers ${hook}`);
});

test("the page the program serves defines no test hook on window once the main view is up", async () => {
  const page = await browser.context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => (document.getElementById("root")?.childElementCount ?? 0) > 0);
  const found = await page.evaluate(
    (names) => [...names.filter((name) => name in window), ...Object.keys(window).filter((key) => key.startsWith("__mount"))],
    hooks,
  );
  assert.deepEqual(found, []);
  await page.close();
});
