// The real game canvas drawing a generated zone in Chromium against the loopback backend: sprites
// come out of an archive on disk through the back end's batch extraction, the level's floors and a
// static object are baked into chunks, a y-sorted object, the player's and a dummy's vehicle sprites
// and the HUD's health bars are drawn; pixels are read back from the GPU. A screenshot is kept.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startMountPage } from "./harness.mjs";

const outputDir = process.env.MORVASK_E2E_OUTPUT ?? new URL("../../build/e2e-output/zone_render", import.meta.url).pathname;

let mounted;
let page;
let zoneDir;
const pageErrors = [];

before(async () => {
  mkdirSync(outputDir, { recursive: true });
  zoneDir = mkdtempSync(join(tmpdir(), "morvask-e2e-zone-"));
  mounted = await startMountPage("__mountZoneCanvasTest", pageErrors);
  page = mounted.page;
  const archive = await page.evaluate(() => window.__buildTestZoneArchive());
  writeFileSync(join(zoneDir, "zonetest.blo"), Buffer.from(archive));
  // the zone record's flat pairs say enemies see no energy; the file's [Arena] section says they do;
  // shields show only in a zone whose [Soul] section turns them on
  writeFileSync(join(zoneDir, "zonetest.cfg"), "[Arena]\nEnemySeeEnergy=1\n[Soul]\nEnergyShieldMode=1\n[TeamInfo0]\nName=Blue\nColors=0x0000FF,0x000080,0x000040\n[TeamInfo1]\nColors=0x00FF00,0x008000,0x004000\n");
});

after(async () => {
  await mounted?.stop();
  if (zoneDir) rmSync(zoneDir, { recursive: true, force: true });
});

const close = (a, b, tol = 2) => a.slice(0, 3).every((v, i) => Math.abs(v - b[i]) <= tol);

test("a zone's floors, objects, vehicles and health bars are drawn from its archive", async () => {
  await page.evaluate(async (folder) => {
    const host = document.createElement("div");
    host.style.cssText = "position:fixed;inset:0;z-index:9999;background:#000";
    document.body.appendChild(host);
    const t = await window.__mountZoneCanvasTest(host, folder);
    window.__zoneTest = t;
    const i = t.handle.spawnDummy("Target", 470, 300, "enemy");
    Object.assign(t.handle.getDummyFullState(typeof i === "number" ? i : 0), { vehicleId: 2, energy: 50, maxEnergy: 50 });
  }, zoneDir);
  await page.waitForFunction(() => {
    const s = window.__zoneTest.stats();
    return s.vehicleSprites && s.chunksBaked > 0 && s.hudBars >= 2;
  }, null, { timeout: 20000 });
  // let a frame draw the loaded vehicle sprites
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

  const info = await page.evaluate(() => {
    const t = window.__zoneTest;
    const at = (x, y) => ({ x, y, gpu: t.readBack(x, y), want: t.expectedFloor(x, y) });
    return {
      // 16 px floor, 24 px floor repeating across tiles (and a chunk border at x = 512 is far; 336 is a tile border)
      floors: [at(100, 100), at(140, 141), at(330, 200), at(345, 213), at(520, 40)],
      empty: t.readBack(88, 88),
      chunkCrate: t.readBack(210, 127),
      crateDark: t.paletteColour(100, true),
      sortedCrate: t.readBack(610, 207),
      crate: t.paletteColour(100, false),
      player: t.player(),
      tank: t.paletteColour(200, false),
      buggy: t.paletteColour(150, false),
      stats: t.stats(),
      status: t.statusTexts,
    };
  });
  for (const f of info.floors) assert.ok(close(f.gpu, f.want), `floor at (${f.x}, ${f.y}): drawn ${f.gpu}, expected ${f.want}`);
  assert.ok(close(info.empty, [0, 0, 0]), `an empty tile stays black: ${info.empty}`);
  assert.ok(close(info.chunkCrate, info.crateDark), `the static crate is baked darkened: ${info.chunkCrate} vs ${info.crateDark}`);
  assert.ok(close(info.sortedCrate, info.crate), `the sorted crate is a sprite: ${info.sortedCrate} vs ${info.crate}`);
  assert.ok(info.stats.entitiesShown >= 1);
  assert.equal(info.stats.gpuBakes, info.stats.chunksBaked, "the zone's chunks are baked on the GPU");
  for (const s of ["Building tile map...", "Placing map entities...", "Extracting ZPK assets..."]) assert.ok(info.status.includes(s), `status "${s}" in ${info.status}`);

  const px = await page.evaluate(({ x, y }) => {
    const t = window.__zoneTest;
    return {
      tank: t.readBack(Math.round(x) + 3, Math.round(y) + 3),
      buggy: t.readBack(473, 303),
      // the full health bars: 52 × 5 px, 26 px above each vehicle
      playerBar: t.readBack(Math.round(x) - 10, Math.round(y) - 24),
      dummyBar: t.readBack(470, 300 - 24),
      dummyEnergy: t.readBack(460, 300 - 18),
    };
  }, info.player);
  assert.ok(close(px.tank, info.tank), `the player's vehicle sprite: ${px.tank} vs ${info.tank}`);
  assert.ok(close(px.buggy, info.buggy), `the dummy's vehicle sprite: ${px.buggy} vs ${info.buggy}`);
  assert.ok(info.stats.palettedBodies >= 2, `vehicle bodies drawn through the paletted mesh: ${info.stats.palettedBodies}`);
  assert.ok(close(px.playerBar, [0x33, 0xff, 0x55]), `player's health bar: ${px.playerBar}`);
  assert.ok(close(px.dummyBar, [0x33, 0xff, 0x55]), `dummy's health bar: ${px.dummyBar}`);
  assert.ok(close(px.dummyEnergy, [0x60, 0xa5, 0xfa]), `enemy energy bar shown by the zone file's setting: ${px.dummyEnergy}`);

  // a hit shows a damage number and shortens the dummy's bar
  await page.evaluate(() => window.__zoneTest.hurtDummy(0, 60));
  await page.waitForFunction(() => window.__zoneTest.stats().damageNumbers >= 1, null, { timeout: 5000 });
  const hurt = await page.evaluate(() => window.__zoneTest.readBack(470 + 20, 300 - 24));
  assert.ok(!close(hurt, [0x33, 0xff, 0x55]), `the dummy's bar is shorter after the hit: ${hurt}`);

  // map objects from the object file and a turret from the server's list, with its health label
  const kind = await page.evaluate(() =>
    window.__zoneTest.handle.spawnNetTurret({ vehicleId: 77, type: 3, x: 300, y: 380, z: 0, health: 40, angle: 60, team: -1 }),
  );
  assert.equal(kind, "created");
  await page.waitForFunction(() => {
    const s = window.__zoneTest.stats();
    return s.mapObjects >= 4 && s.turretLabels >= 1;
  }, null, { timeout: 10000 });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const objects = await page.evaluate(() => {
    const t = window.__zoneTest;
    return {
      door: t.readBack(705, 403), doorWant: t.paletteColour(120, false),
      flag: t.readBack(152, 383), flagWant: t.paletteColour(90, false),
      base: t.readBack(308, 388), baseWant: t.paletteColour(60, false),
      top: t.readBack(300, 380), topWant: t.paletteColour(80, false),
      label: t.readBack(285, 399),
    };
  });
  for (const k of ["door", "flag", "base", "top"]) assert.ok(close(objects[k], objects[`${k}Want`]), `${k}: ${objects[k]} vs ${objects[`${k}Want`]}`);
  const mirrored = await page.evaluate(() => window.__zoneTest.stats().palettedSprites);
  assert.ok(mirrored >= 4, `map objects drawn through the paletted mesh: ${mirrored}`);
  assert.ok(close(objects.label, [0xff, 0xee, 0x33]), `the turret's label bar at 40 % is yellow: ${objects.label}`);

  // a crowned remote player carries the crown beside its name and its chat line over it; the portal marker shows the zone's portal graphic
  await page.evaluate(() => {
    const h = window.__zoneTest.handle;
    h.spawnNetPlayer(5, "Remote", "enemy", 1, 4);
    h.updateNetPlayer(5, 430, 230, 0, 0, 0, 100);
    h.setCrownedPlayers([5], true);
    h.setPortalMarker(250, 150);
    h.showChatBubble(5, "hello there");
  });
  await page.waitForFunction(() => {
    const s = window.__zoneTest.stats();
    return s.crowns === 1 && s.portalMarker && s.chatBubbles === 1;
  }, null, { timeout: 10000 });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const marker = await page.evaluate(() => ({ gpu: window.__zoneTest.readBack(252, 153), floor: window.__zoneTest.expectedFloor(252, 153) }));
  assert.ok(!close(marker.gpu, marker.floor, 8), `the portal marker covers the floor: ${marker.gpu}`);
  // the remote soldier of team 1 wears that team's colours: ramp entry 5 at 250/254 of the primary colour
  const soldier = await page.evaluate(() => window.__zoneTest.readBack(433, 233));
  assert.ok(close(soldier, [0, 251, 0]), `team-coloured soldier: ${soldier}`);

  await page.screenshot({ path: join(outputDir, "zone_render.png") });
  assert.deepEqual(pageErrors, []);
});

test("the day-night layer tints the view while the cinematic lighting is on", async () => {
  const floorAt = { x: 100, y: 100 };
  const before = await page.evaluate(({ x, y }) => ({ screen: window.__zoneTest.readScreen(x, y), floor: window.__zoneTest.expectedFloor(x, y) }), floorAt);
  assert.ok(close(before.screen, before.floor), `untinted floor on screen: ${before.screen} vs ${before.floor}`);
  // phase 0 at full strength: midnight's (64, 77, 140); the world clock is seconds into a five-minute cycle
  await page.evaluate(async () => {
    const hd = (await window.__hdSettingsStore()).getState();
    hd.setCinematicParam({ dayNightPhase: 0, dayNightStrength: 1 });
    hd.setCinematicEnabled(true);
  });
  await page.waitForFunction(() => window.__zoneTest.stats().dayNightTint !== null, null, { timeout: 5000 });
  const tinted = await page.evaluate(({ x, y }) => ({ screen: window.__zoneTest.readScreen(x, y), tint: window.__zoneTest.stats().dayNightTint }), floorAt);
  const tint = [(tinted.tint >> 16) & 255, (tinted.tint >> 8) & 255, tinted.tint & 255];
  assert.ok(tint[0] < 100 && tint[2] > tint[0], `a night tint, bluer than red: ${tint}`);
  const want = before.floor.slice(0, 3).map((c, i) => (c * tint[i]) / 255);
  assert.ok(close(tinted.screen, want, 4), `the floor multiplied by the tint: ${tinted.screen} vs ${want}`);
  await page.evaluate(async () => (await window.__hdSettingsStore()).getState().setCinematicEnabled(false));
  await page.waitForFunction(() => window.__zoneTest.stats().dayNightTint === null, null, { timeout: 5000 });
  assert.deepEqual(pageErrors, []);
});

test("an energy drop flashes the dummy's shield", async () => {
  await page.evaluate(() => Object.assign(window.__zoneTest.handle.getDummyFullState(0), { energy: 10 }));
  // the flash lasts 280 ms; polling runs every frame
  await page.waitForFunction(() => window.__zoneTest.stats().shieldFlashes >= 1, null, { timeout: 5000 });
  assert.deepEqual(pageErrors, []);
});
