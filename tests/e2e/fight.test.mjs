// A recorded fight between two app pages through the stand-in zone server: each page runs
// its own back end and connection, and the stand-in's relay joins them in one arena. Ann's
// shots travel as her position updates; Bob's canvas flies them, its hit detection takes his
// hit points down to 0, and his death report goes back through the zone. Both pages end with
// the same kill-feed line.

import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { buildDir, collectPageErrors, launchBrowser, openMountPage, startServer, startStandin, stopStandin } from "./harness.mjs";

const record = JSON.parse(readFileSync(new URL("./fixtures/fight_record.json", import.meta.url), "utf8"));
const output = join(buildDir, "..", "e2e-output", "fight");

let folder;
let standin;
const standinLines = [];
const servers = [];
let browser;
const errors = [];
const pages = {};

async function waitFor(what, check, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; stand-in said:\n${standinLines.join("\n")}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

before(async () => {
  folder = mkdtempSync(join(tmpdir(), "fight-"));
  mkdirSync(output, { recursive: true });
  writeFileSync(join(folder, "zone.cfg"), "[zone]\nname=Stand-in\n");
  const scripts = record.players.map((p) => {
    const path = join(folder, `${p.alias}.script`);
    writeFileSync(path, [`arena 2 ${record.arena}`, `self ${p.id} ${p.teamId} ${p.team} ${record.vehicle.id}`, `asset zone.cfg ${join(folder, "zone.cfg")}`, ""].join("\n"));
    return path;
  });
  const started = startStandin(scripts[0], standinLines, ["--peer-script", scripts[1]]);
  standin = started.child;
  const first = await started.ready;
  const peer = await waitFor("the peer's address", () => standinLines.map((l) => /^peer listening (\S+)$/.exec(l)?.[1]).find(Boolean));
  const addresses = [first, peer];

  browser = await launchBrowser();
  collectPageErrors(browser, errors);
  for (const [i, p] of record.players.entries()) {
    const home = join(folder, p.alias);
    mkdirSync(join(home, "game"), { recursive: true });
    const server = await startServer({ env: { HOME: home } });
    servers.push(server);
    const page = await openMountPage(browser, server, "__mountFightTest", errors);
    await page.evaluate(
      async ({ setup }) => {
        const host = document.createElement("div");
        host.style.cssText = "position:fixed;inset:0";
        document.body.appendChild(host);
        window.__fight = await window.__mountFightTest(host, setup);
        window.__fight.handle.setZoom(0.6); // both players in the screenshots
      },
      { setup: { alias: p.alias, spawn: p.spawn, vehicle: record.vehicle, items: record.items, itemId: record.itemId } },
    );
    pages[p.alias] = { page, addr: addresses[i] };
  }
});

after(async () => {
  await browser?.close();
  for (const server of servers) await server.stop();
  await stopStandin(standin);
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const fight = (alias, expression, arg) => pages[alias].page.evaluate(expression, arg);

test("a fight through the stand-in ends with the same kill-feed line on both pages", async () => {
  const [ann, bob] = record.players.map((p) => p.alias);
  for (const alias of [ann, bob]) {
    await fight(alias, ({ addr, arena }) => window.__fight.join(addr, arena), { addr: pages[alias].addr, arena: record.arena });
    await waitFor(`${alias} in the arena`, async () => (await fight(alias, () => window.__fight.state())) === "in_zone");
  }
  // Each page sees the other player where that player stands.
  for (const [me, other] of [[ann, bob], [bob, ann]]) {
    const spawn = record.players.find((p) => p.alias === other).spawn;
    await waitFor(`${other} on ${me}'s page`, async () =>
      (await fight(me, () => window.__fight.remotes())).some((r) => r.name === other && r.alive && Math.abs(r.x - spawn.x) < 2 && Math.abs(r.y - spawn.y) < 2),
    );
  }
  await pages[ann].page.screenshot({ path: join(output, "1-both-in-arena.png") });

  // Bob's page keeps every change of his hit points, each frame.
  await fight(bob, () => {
    window.__hitPoints = [window.__fight.hud().hp];
    const watch = () => {
      const hp = window.__fight.hud().hp;
      if (hp !== window.__hitPoints.at(-1)) window.__hitPoints.push(hp);
      requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });
  const start = Date.now();
  for (const input of record.inputs) {
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, start + input.at - Date.now())));
    assert.equal(input.action, "fire");
    await fight(input.player, () => window.__fight.fire());
  }
  await waitFor("Bob's death", async () => (await fight(bob, () => window.__fight.hud().hp)) === 0).catch(async (err) => {
    const state = {
      annShots: await fight(ann, () => window.__fight.shots()),
      annHud: await fight(ann, () => window.__fight.hud()),
      bobHitPoints: await fight(bob, () => window.__hitPoints),
      bobSees: await fight(bob, () => window.__fight.remotes()),
    };
    throw new Error(`${err.message}\n${JSON.stringify(state)}`);
  });
  const seenHitPoints = await fight(bob, () => window.__hitPoints);
  assert.deepEqual(seenHitPoints, record.hitPoints);
  assert.equal(await fight(ann, () => window.__fight.shots()), record.inputs.length);

  const feeds = await waitFor("the kill feed on both pages", async () => {
    const both = [await fight(ann, () => window.__fight.killFeed()), await fight(bob, () => window.__fight.killFeed())];
    return both.every((f) => f.length > 0) ? both : null;
  });
  assert.deepEqual(feeds, [record.killFeed, record.killFeed]);
  await pages[ann].page.screenshot({ path: join(output, "2-ann-after-the-kill.png") });
  await pages[bob].page.screenshot({ path: join(output, "3-bob-after-the-kill.png") });

  // The zone relayed both shots and one death naming Ann; each session announced it its own way.
  assert.equal(standinLines.filter((l) => /relay shot from=1 item=12$/.test(l)).length, record.inputs.length, standinLines.join("\n"));
  assert.equal(standinLines.filter((l) => /relay death victim=2 killer=1$/.test(l)).length, 1, standinLines.join("\n"));
  const said = async (alias) => (await fight(alias, () => window.__fight.chatLines())).filter((l) => l.channel === "kill").map((l) => l.text);
  assert.deepEqual(await waitFor("Ann's kill line", async () => ((await said(ann)).length ? said(ann) : null)), ["Bob killed by You (+0 pts)"]);
  assert.deepEqual(await waitFor("Bob's kill line", async () => ((await said(bob)).length ? said(bob) : null)), ["Killed by Ann"]);
  // Ann's page shows Bob dead.
  assert.ok((await fight(ann, () => window.__fight.remotes())).some((r) => r.name === bob && !r.alive));

  for (const alias of [ann, bob]) await fight(alias, () => window.__fight.disconnect());
  assert.deepEqual(errors, []);
});
