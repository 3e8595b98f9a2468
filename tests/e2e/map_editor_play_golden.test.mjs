// The scripted map-editor play-mode run in Chromium: every frame folds the play state into a
// running hash, which must match the hash (and the samples along the way) that the unit tests
// record under Node, so play mode steps identically in both engines.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { startMountPage } from "./harness.mjs";

const golden = JSON.parse(readFileSync(new URL("../../web/src/testing/mapPlayGolden.golden.json", import.meta.url), "utf8"));

let mounted;
const pageErrors = [];

before(async () => {
  mounted = await startMountPage("__mapPlayGoldenRun", pageErrors);
});

after(async () => {
  await mounted?.stop().catch(() => {});
});

test("the scripted play-mode run hashes every frame alike in Chromium and under Node", async () => {
  const run = await mounted.page.evaluate(() => window.__mapPlayGoldenRun());
  assert.ok(run.shots > 10 && run.warps > 0, `${run.shots} shots, ${run.warps} warps`);
  assert.deepEqual(run.samples, golden.samples);
  assert.equal(run.hash, golden.hash);
  assert.deepEqual(pageErrors, []);
});
