// The seeded 60 s offline fight of four AI bots run in Chromium: every frame folds the bots' state
// into a running hash, which must match the hash (and the samples along the way) that the unit
// tests record under Node, so the bot AI plays out identically in both engines.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { startMountPage } from "./harness.mjs";

const golden = JSON.parse(readFileSync(new URL("../../web/src/testing/botFight.golden.json", import.meta.url), "utf8"));

let mounted;
const pageErrors = [];

before(async () => {
  mounted = await startMountPage("__botFightRun", pageErrors);
});

after(async () => {
  await mounted?.stop().catch(() => {});
});

test("the seeded bot fight hashes every frame alike in Chromium and under Node", async () => {
  const run = await mounted.page.evaluate(() => window.__botFightRun());
  assert.ok(run.shots > 20, `the bots fired ${run.shots} shots`);
  // The samples tell where the two engines part when they do.
  assert.deepEqual(run.samples, golden.samples);
  assert.equal(run.hash, golden.hash);
  assert.deepEqual(pageErrors, []);
});
