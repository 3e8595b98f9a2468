// What a newcomer meets first in browser mode: the page's name, the collapsed sidebar's
// tooltips, emoji, the launcher's way back Home and its reason for an empty zone list, the
// local-server wizard's disabled Back, and the in-page file picker that
// answers the open and save dialogs from the back end's own folders.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchBrowser, startServer } from "./harness.mjs";

let work;
let server;
let browser;

before(async () => {
  work = mkdtempSync(join(tmpdir(), "morvask-e2e-basics-"));
  for (const dir of ["data", "home", "files/art", "files/zones"]) mkdirSync(join(work, dir), { recursive: true });
  // The directory URL stays the harness's closed loopback port: the directory is unreachable.
  server = await startServer({ env: { XDG_DATA_HOME: join(work, "data"), HOME: join(work, "home") } });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openView(view, storage = {}) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1353, height: 838 });
  await page.goto(server.url);
  await page.evaluate(
    ({ view, storage }) => {
      localStorage.clear();
      localStorage.setItem("active_view", view);
      for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    },
    { view, storage },
  );
  await page.reload();
  return page;
}

test("the page carries the README's product name, and the collapsed sidebar's icons show their names", async () => {
  const readme = readFileSync(new URL("../../README.md", import.meta.url), "utf8");
  const page = await openView("settings", { advanced_mode: "true" });
  const title = await page.title();
  assert.equal(title, "Tessaril");
  assert.match(readme.split("\n")[0], new RegExp(`^# ${title}\\b`));

  const nav = page.getByRole("navigation", { name: "Views" });
  for (const label of ["Home", "Settings"]) {
    await nav.getByRole("button", { name: label, exact: true }).hover();
    const tooltip = page.getByRole("tooltip");
    await tooltip.getByText(label, { exact: true }).waitFor();
    // Fully visible to the right of the bar, not clipped by it.
    const box = await tooltip.boundingBox();
    const bar = await nav.boundingBox();
    assert.ok(box && bar && box.x >= bar.x + bar.width && box.width > 20, JSON.stringify({ box, bar }));
    const clipped = await tooltip.evaluate((el) => {
      const box = el.getBoundingClientRect();
      for (let p = el.parentElement; p; p = p.parentElement) {
        const style = getComputedStyle(p);
        if (style.overflowX === "visible" && style.overflowY === "visible") continue;
        const r = p.getBoundingClientRect();
        if (box.left < r.left || box.right > r.right || box.top < r.top || box.bottom > r.bottom) return p.className;
      }
      return null;
    });
    assert.equal(clipped, null, "the tooltip is clipped by an ancestor");
  }
  await page.close();
});

test("emoji render in colour", async () => {
  const page = await openView("home");
  const coloured = await page.evaluate(async () => {
    await document.fonts.ready;
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 64;
    const g = canvas.getContext("2d");
    g.font = "48px sans-serif";
    g.textBaseline = "top";
    g.fillText("🟫", 4, 4);
    const { data } = g.getImageData(0, 0, 64, 64);
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, gr, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
      if (a > 200 && Math.max(r, gr, b) - Math.min(r, gr, b) > 40) count++;
    }
    return count;
  });
  assert.ok(coloured > 100, `coloured pixels: ${coloured}`);
  await page.close();
});

test("the launcher leads back Home and names the unreachable directory in its empty list", async () => {
  const page = await openView("playground", { "mvk2-last-alias": "E2E Pilot", mzs_skip_game_files_modal: "true" });
  const error = page.getByTestId("zone-list-error");
  await error.waitFor({ timeout: 30000 });
  assert.match(await error.textContent(), /^Zone directory unreachable: .+/);
  await page.getByRole("button", { name: "← Home" }).click();
  await page.getByText("Play Morvask").waitFor();
  await page.reload();
  await page.getByText("Play Morvask").waitFor();
  await page.close();
});

test("the local-server wizard's disabled Back looks disabled", async () => {
  const page = await openView("local-server");
  await page.getByText("Server & Bots").waitFor();
  const back = page.getByRole("button", { name: "Back" });
  assert.equal(await back.isDisabled(), true);
  assert.ok(Number(await back.evaluate((b) => getComputedStyle(b).opacity)) < 0.6);
  assert.equal(await back.evaluate((b) => getComputedStyle(b).cursor), "not-allowed");
  await page.close();
});

test("the in-page picker lists the back end's folder with the dialog's filter, refuses a missing file, cancels and opens", async () => {
  const files = join(work, "files");
  writeFileSync(join(files, "zones", "arena.cfg"), "[zone]\n");
  writeFileSync(join(files, "zones", "notes.txt"), "x");
  const page = await openView("home", { mzs_skip_game_files_modal: "true" });
  const uncaught = [];
  page.on("pageerror", (err) => uncaught.push(err.message));
  await page.getByText("Play Morvask").waitFor();

  // Through the views: "Load Zone Config" lists the zones folder with its filter.
  await page.getByText("Play Morvask").click();
  const picker = page.getByTestId("file-picker");
  // The picker first lists its starting folder; a path is typed once that is shown.
  const listed = () => page.locator('[data-testid="file-picker"]:not([data-folder=""])').waitFor();
  await page.getByRole("button", { name: "Load Zone Config" }).click();
  await listed();
  await picker.getByTestId("picker-path").fill(join(files, "zones"));
  await picker.getByTestId("picker-path").press("Enter");
  await picker.getByRole("option", { name: /arena\.cfg/ }).waitFor();
  assert.equal(await picker.getByRole("option", { name: /notes\.txt/ }).count(), 0);
  await picker.getByRole("button", { name: "Cancel" }).click();
  await picker.waitFor({ state: "detached" });

  // A typed file that does not exist is refused in the picker; a folder where a file is asked opens.
  await page.getByRole("button", { name: "Load Zone Config" }).click();
  await listed();
  await picker.getByTestId("picker-path").fill(join(files, "zones", "missing.cfg"));
  await picker.getByTestId("picker-path").press("Enter");
  await picker.getByTestId("picker-problem").getByText(`No such file: ${join(files, "zones", "missing.cfg")}`).waitFor();
  await picker.getByTestId("picker-path").fill(join(files, "zones"));
  await picker.getByTestId("picker-path").press("Enter");
  await picker.getByRole("option", { name: /arena\.cfg/ }).dblclick();
  await picker.waitFor({ state: "detached" });
  await page.getByTestId("playground-error").or(page.getByTestId("playground-loading")).first().waitFor();
  assert.deepEqual(uncaught, []);
  await page.close();
});
