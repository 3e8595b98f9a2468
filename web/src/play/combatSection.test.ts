import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { killFeedLine } from "../game/combatRules";
import { projectileDef } from "../game/projectileDef";
import { fireProjectile } from "../game/projectiles";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { DamageRecords } from "../stores/damageRecords";
import { combatOf, setCombatItems, shakeCamera } from "./combatSection";
import { setCombatTerrains } from "./combatZone";
import { createGameHandle } from "./gameHandle";
import { createGameWorld, setLevel, stepGame } from "./gameWorld";
import { installMapObjects } from "./mapObjectOps";

const SHELL = { id: 10, itemType: ItemType.Projectile, muzzleVelocity: 600, aliveTime: 300, damageKineticInner: 150, damageKineticRadius: 10,
  damageExplosiveInner: 40, damageExplosiveOuter: 40, damageExplosiveRadius: 60 };

const SHELL_NAME: Record<string, unknown> = { ...SHELL };

function arena() {
  const w = createGameWorld(() => 0, mulberry32(5));
  setLevel(w, emptyLevel(100, 100), { id: 1, triggerRadius: 16, lowZ: 0, highZ: 200 });
  w.defs.set(10, projectileDef(SHELL));
  setCombatItems(w, [SHELL]);
  const h = createGameHandle(w);
  w.player.body.x = 1000;
  w.player.body.y = 1000;
  return { w, h };
}

function flyAt(w: ReturnType<typeof arena>["w"], x: number, y: number) {
  fireProjectile(w.projectiles, w.defs.get(10)!, { x, y, owner: "player", ownerDummyIdx: -1, aim: 0, baseHeight: 20 }, false);
  for (let t = 1; t <= 40; t++) stepGame(w, 16, 16, 1000 + t * 16);
}

describe("the frame's hit pass", () => {
  it("a direct hit kills a bot once (no extra area damage), books the kill and the kill feed; a neighbour takes only the blast", () => {
    const { w, h } = arena();
    const target = h.spawnDummy("Bot", 1100, 1000);
    const near = h.spawnDummy("Near", 1130, 1000);
    w.dummies.list[target].maxHp = w.dummies.list[target].hp = 300;
    w.dummies.list[near].hp = 100;
    // Direct hit: kinetic 150 + explosive 40 at the hull; the neighbour only the explosive 40.
    flyAt(w, 1092, 1000);
    expect(w.dummies.list[target]).toMatchObject({ hp: 110, alive: true });
    expect(w.dummies.list[near].hp).toBe(60);
    flyAt(w, 1092, 1000);
    expect(w.dummies.list[target]).toMatchObject({ hp: 0, alive: false, deaths: 1 });
    expect(w.dummies.list[near]).toMatchObject({ hp: 20, alive: true });
    expect(combatOf(w).book.feed.map(killFeedLine)).toEqual([expect.stringMatching(/^Bot killed by /)]);
    expect(w.stats).toMatchObject({ kills: 1, bounty: 10, lastKilledName: "Bot" });
  });

  it("a remote player is not damaged locally; our hit is kept as a credit", () => {
    const { w, h } = arena();
    const i = h.spawnNetPlayer(7, "Remote", "enemy", 2, 1);
    h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 600);
    flyAt(w, 1092, 1000);
    expect(w.dummies.list[i]).toMatchObject({ hp: 600, alive: true });
    expect((w.dummies.list[i] as unknown as { _myHitCredits: number[] })._myHitCredits).toHaveLength(1);
    // The zone's next update shows the drop: it is ours, and shows as our damage over the player.
    h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 450);
    expect(combatOf(w).numbers).toEqual([expect.objectContaining({ target: i, hp: 150 })]);
  });

  it("a drop the zone reports before our hit lands is parked, then credited by the hit", () => {
    const { w, h } = arena();
    const i = h.spawnNetPlayer(7, "Remote", "enemy", 2, 1);
    h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 600);
    h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 520);
    expect(combatOf(w).numbers).toEqual([]);
    flyAt(w, 1092, 1000);
    expect(combatOf(w).numbers).toEqual([expect.objectContaining({ target: i, hp: 80 })]);
  });
});

describe("damage records of the death reports", () => {
  it("a bot's hits on the local player are recorded per damage type and sum to the health lost; the report names the weapon and the bot", () => {
    const { w, h } = arena();
    const records = new DamageRecords();
    combatOf(w).onDamage = (r) => records.add(r);
    SHELL_NAME.name = "Shell";
    setCombatItems(w, [SHELL_NAME]);
    h.spawnDummy("Ann", 1400, 1400);
    w.stats.maxHp = w.stats.hp = 1000;
    fireProjectile(w.projectiles, w.defs.get(10)!, { x: 992, y: 1000, owner: "enemy", ownerDummyIdx: 0, aim: 0, baseHeight: 20 }, false);
    for (let t = 1; t <= 40; t++) stepGame(w, 16, 16, 1000 + t * 16);
    const lost = 1000 - w.stats.hp;
    expect(lost).toBeGreaterThan(0);
    expect(records.records.every((r) => r.targetIdx === -1 && r.sourceIdx === 0 && r.sourceName === "Ann" && r.weaponName === "Shell")).toBe(true);
    const report = records.deathReport({ index: -1, name: "Me", team: "player", maxHealth: 1000, maxEnergy: 0 }, { index: 0, name: "Ann", team: "enemy" }, w.nowMs);
    expect(report.totalTaken).toBe(lost);
    expect(report.sources).toEqual([expect.objectContaining({ sourceName: "Ann", healthDamage: lost, perType: [150, lost - 150, 0, 0, 0, 0] })]);
    expect(report.sources[0].weapons.Shell.damage).toBe(lost);
  });
});

describe("the hit ring of our hits on remote players", () => {
  it("records our hit with its item and distances, confirms it by the zone's health drop and records the kill we are named for", async () => {
    const { createHitAudit } = await import("./hitAudit");
    const { w, h } = arena();
    const ring = createHitAudit({ log: () => {}, table: () => {}, download: () => {}, isoNow: () => "" });
    combatOf(w).hitRing = ring;
    w.readAlias = () => "Me";
    h.spawnNetPlayer(7, "Remote", "enemy", 2, 1);
    h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 600);
    flyAt(w, 1092, 1000);
    const [hit] = ring.records();
    expect(hit).toMatchObject({ kind: "hit", pid: 7, target: "Remote", item: 10, distToMe: 100, confirmed: 0 });
    const hitAt = hit.t;
    w.nowMs = hitAt + 80;
    h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 450);
    expect(ring.records()[0]).toMatchObject({ confirmed: 1, hpDrop: 150, confirmMs: 80 });
    // a rise or an unchanged value confirms nothing
    h.updateNetPlayer(7, 1100, 1000, 0, 0, 0, 450);
    expect(ring.records()).toHaveLength(1);
    w.nowMs = hitAt + 300;
    h.killNetPlayerDummy(7, "Someone else");
    expect(ring.records()).toHaveLength(1);
    h.spawnNetPlayer(8, "Other", "enemy", 2, 1);
    h.killNetPlayerDummy(8, "Me");
    expect(ring.records()[1]).toMatchObject({ kind: "death", pid: 8, target: "Other", inboundEta: -1 });
  });
});

describe("the local player's death while connected", () => {
  it("sends a health-0 update at the death spot, then the death report naming the killer's net id; offline nothing", () => {
    for (const connected of [true, false]) {
      const { w, h } = arena();
      setLevel(w, emptyLevel(2600, 100), w.vehicle);
      w.config.netConnected = connected;
      w.player.body.x = 40000; // beyond 16 bits signed: sent as its signed value
      w.player.body.direction = 250;
      const sent: unknown[][] = [];
      combatOf(w).net = {
        sendPlayerUpdate: (u) => sent.push(["update", u]),
        sendPlayerDeath: (...args) => sent.push(["death", ...args]),
      };
      const i = h.spawnNetPlayer(5, "Ann", "enemy", 0, 1);
      w.stats.hp = 100;
      fireProjectile(w.projectiles, w.defs.get(10)!, { x: 39992, y: 1000, owner: "net", ownerDummyIdx: i, ownerNetTeamId: 0, aim: 0, baseHeight: 20 }, false);
      for (let t = 1; t <= 20 && w.player.alive; t++) stepGame(w, 16, 16, 1000 + t * 16);
      expect(w.player.alive).toBe(false);
      expect(w.hud.hp).toBe(0);
      expect(combatOf(w).book.feed.map(killFeedLine)).toEqual([expect.stringMatching(/ killed by Ann$/)]);
      if (!connected) {
        expect(sent).toEqual([]);
        continue;
      }
      expect(sent).toEqual([
        ["update", expect.objectContaining({ health: 0, velocityX: 0, velocityY: 0, positionX: 40000 - 65536, positionY: 1000, yaw: 10, itemId: 0 })],
        ["death", 0, 5, 1, 40000 - 65536, 1000],
      ]);
    }
  });
});

describe("the zone's terrain and the player's own upkeep", () => {
  /** A level whose every tile is terrain 3, with the zone's values for terrain 3. */
  function terrainArena(terrain3: { healthRate: number; safety: boolean }) {
    const { w, h } = arena();
    const level = emptyLevel(100, 100);
    level.floorIds = new Uint8Array(100 * 100).fill(1);
    level.terrainIds = Int32Array.from([0, 3]);
    setLevel(w, level, { id: 1, triggerRadius: 16, lowZ: 0, highZ: 200, energyRate: 20 });
    setCombatTerrains(w, [{ healthRate: 0, safety: false }, { healthRate: 0, safety: false }, { healthRate: 0, safety: false }, terrain3]);
    Object.assign(w.stats, { hp: 100, maxHp: 100, energy: 0, maxEnergy: 50 });
    let t = 1000;
    const frame = (ms: number) => stepGame(w, ms, ms, (t += ms));
    return { w, h, frame };
  }

  it("energy regenerates at the vehicle's rate; a negative terrain health rate wears the player down to a reported death", () => {
    const { w, frame } = terrainArena({ healthRate: -5000, safety: false }); // -0.5 hit points per ms
    w.config.netConnected = true;
    const sent: unknown[][] = [];
    combatOf(w).net = { sendPlayerUpdate: (u) => sent.push(["update", u.health]), sendPlayerDeath: (...a) => sent.push(["death", ...a]) };
    frame(100);
    expect(w.stats.energy).toBeCloseTo(0.2, 5); // 20/1000 per 10 ms tick
    expect(w.stats.hp).toBeCloseTo(50, 5);
    frame(100);
    expect(w.player.alive).toBe(false);
    expect(sent).toEqual([["update", 0], ["death", 0, 0, 1, 1000, 1000]]);
    frame(100);
    expect(sent).toHaveLength(2);
  });

  it("on a safe terrain blasts do no harm, though the shell still explodes", () => {
    const { w } = terrainArena({ healthRate: 0, safety: true });
    w.player.body.x = w.player.body.y = 1000;
    fireProjectile(w.projectiles, w.defs.get(10)!, { x: 992, y: 1000, owner: "net", ownerDummyIdx: -2, aim: 0, baseHeight: 20 }, false);
    stepGame(w, 16, 16, 1016);
    expect(w.projectiles.projectiles.some((p) => p.alive)).toBe(false);
    expect(w.stats.hp).toBe(100);
  });
});

describe("proximity fuses, explosions and damage numbers in the hit pass", () => {
  it("a proximity shell explodes at its closest approach to a bot; the blast makes one merged damage number per target", () => {
    const { w, h } = arena();
    const PROX = { id: 11, itemType: ItemType.Projectile, muzzleVelocity: 3000, aliveTime: 300, proximityRadius: 40,
      damageExplosiveInner: 30, damageExplosiveOuter: 30, damageExplosiveRadius: 80 };
    w.defs.set(11, projectileDef(PROX));
    setCombatItems(w, [SHELL, PROX]);
    const bot = h.spawnDummy("Bot", 1200, 1030);
    w.dummies.list[bot].maxHp = w.dummies.list[bot].hp = 300;
    const blasts: number[][] = [];
    combatOf(w).onNetExplosion = (...a) => blasts.push(a);
    // Flying east along y = 1000, passing 30 px from the bot: no contact, the fuse decides.
    fireProjectile(w.projectiles, w.defs.get(11)!, { x: 1100, y: 1000, owner: "player", ownerDummyIdx: -1, aim: 0, baseHeight: 20 }, false);
    for (let t = 1; t <= 30; t++) stepGame(w, 16, 16, 1000 + t * 16);
    expect(blasts).toHaveLength(1);
    expect(blasts[0][0]).toBeGreaterThan(1180);
    expect(blasts[0][0]).toBeLessThan(1240);
    expect(w.dummies.list[bot].hp).toBe(270);
    fireProjectile(w.projectiles, w.defs.get(11)!, { x: 1100, y: 1000, owner: "player", ownerDummyIdx: -1, aim: 0, baseHeight: 20 }, false);
    for (let t = 31; t <= 60; t++) stepGame(w, 16, 16, 1000 + t * 16);
    expect(combatOf(w).numbers).toEqual([expect.objectContaining({ target: bot, hp: 60, perType: { explosive: 60 }, killed: false })]);
  });
});

describe("disabling effects and the zone's revive", () => {
  it("a hit within the item's effect radius disables thrust and fire for their times; fire waits for it to end", () => {
    const { w, h } = arena();
    const STUN = { id: 12, itemType: ItemType.Projectile, muzzleVelocity: 600, aliveTime: 300, damageKineticInner: 10,
      antiEffectsRadius: 40, antiEffectsThrust: 30, antiEffectsFire: 20 };
    w.defs.set(12, projectileDef(STUN));
    setCombatItems(w, [SHELL, STUN]);
    const far = h.spawnDummy("Far", 1100, 1100);
    fireProjectile(w.projectiles, w.defs.get(12)!, { x: 992, y: 1000, owner: "net", ownerDummyIdx: -2, aim: 0, baseHeight: 20 }, false);
    stepGame(w, 16, 16, 1016);
    const b = w.player.body;
    expect(b).toMatchObject({ tickAntiThrust: 1016 + 300, antiThrustDuration: 300, tickAntiFire: 1016 + 200, tickAntiRotate: 0 });
    expect(w.dummies.list[far].body.tickAntiThrust).toBe(0);

    w.config.playgroundMode = true;
    w.itemId = 10;
    const fired: number[] = [];
    combatOf(w).fire.onShotFired = (_x, _y, id, t) => fired.push(t);
    h.fire();
    stepGame(w, 16, 16, 1100);
    expect(fired).toEqual([]);
    h.fire();
    stepGame(w, 16, 16, 1220);
    expect(fired).toEqual([1220]);
  });

  it("the zone's warp brings a dead player back with full hit points and energy; a living player keeps them", () => {
    const { w, h } = arena();
    Object.assign(w.stats, { hp: 30, maxHp: 100, energy: 5, maxEnergy: 50 });
    h.warpToPositionNet(600, 600);
    expect(w.stats).toMatchObject({ hp: 30, energy: 5 });
    h.killVehicle();
    h.warpToPositionNet(700, 650, true);
    expect(w.player.alive).toBe(true);
    expect(w.stats).toMatchObject({ hp: 100, energy: 50 });
    expect(w.player.body).toMatchObject({ x: 700, y: 650, vx: 0, vy: 0 });
    expect(h.warpToPositionNet(NaN, 1)).toBe(false);
  });
});

describe("knockback of blasts", () => {
  it.each([
    // radius, distance west of the player, absolute → velocity change along +x
    [100, 50, false, 3000],
    [100, 150, false, 0],
    [-200, 100, false, 1500],
    [100, 50, true, 3000],
  ])("radius %i at %i px (absolute %s) pushes the player by %i", (radius, distance, absolute, push) => {
    const { w, h } = arena();
    const BOOM = { id: 13, itemType: ItemType.Projectile, aliveTime: 10, explosionRecoilVehicle: 3000, explosionRecoilRadius: radius,
      explosionRecoilVehicleAbsolute: absolute, explosionRecoilIgnoreTime: 25 };
    w.defs.set(13, projectileDef(BOOM));
    setCombatItems(w, [SHELL, BOOM]);
    w.player.body.ivx = 500;
    w.player.body.ivy = 40;
    h.spawnNetExplosion(1000 - distance, 1000, 0, 13);
    stepGame(w, 16, 16, 1016);
    const b = w.player.body;
    expect(b.ivx).toBe((absolute ? 0 : 500) + push);
    expect(b.ivy).toBe(absolute ? 0 : 40);
    expect(b.tickRecoilIgnore).toBe(push ? 1016 + 250 : 0);
  });

});

describe("sounds of the hit pass", () => {
  it("the frame's explosion sounds reach the zone's sound player, heard from the camera", () => {
    const { w, h } = arena();
    h.spawnDummy("Bot", 1100, 1000);
    const loud = { ...SHELL, explosionSound: { blobName: "fx.blo", blobId: "boom" } };
    setCombatItems(w, [loud]);
    const played: [string, number, number][] = [];
    installMapObjects(w, [], { log: () => {}, playSound: (s, volume, pan) => played.push([s.blobId, volume, pan]) });
    flyAt(w, 1092, 1000);
    expect(played).toEqual([["boom", expect.any(Number), expect.any(Number)]]);
    expect(played[0][1]).toBeGreaterThan(0);
  });
});

describe("offline respawn of the local player", () => {
  it("after the respawn delay: back at the spawn with full hit points and energy, invulnerable for the warp time, and the zone's events run; connected it waits", () => {
    const run = (connected: boolean) => {
      const { w, h } = arena();
      w.config.netConnected = connected;
      w.config.warpDamageIgnoreTime = 200;
      w.stats.maxEnergy = 500;
      w.player.spawnX = 300;
      w.player.spawnY = 400;
      const c = combatOf(w);
      c.respawnDelayMs = 1000;
      let respawns = 0;
      c.onRespawn = () => respawns++;
      h.killVehicle();
      w.stats.energy = 0;
      let t = 1000;
      const until = (ms: number) => {
        while (t < ms) stepGame(w, 16, 16, (t += 16));
      };
      until(1900);
      const early = w.player.alive;
      until(2100);
      return { early, alive: w.player.alive, respawns, at: [w.player.body.x, w.player.body.y], hp: w.stats.hp, energy: w.stats.energy, invulnFor: w.stats.warpInvulnUntil - w.nowMs };
    };
    const off = run(false);
    expect(off).toMatchObject({ early: false, alive: true, respawns: 1, hp: 100, energy: 500 });
    expect(off.at[0]).toBeCloseTo(300, -1);
    expect(off.at[1]).toBeCloseTo(400, -1);
    expect(off.invulnFor).toBeGreaterThan(1800);
    expect(run(true)).toMatchObject({ early: false, alive: false, respawns: 0 });
  });
});

describe("the weapon test's damage meter and combat log", () => {
  it("counts the player's shots and hits on the first dummy up to its destruction, then starts over with the next shot", () => {
    const { w, h } = arena();
    // The player aims up the screen.
    const target = h.spawnDummy("Target", 1000, 960);
    h.spawnDummy("Other", 1200, 1000);
    w.dummies.list[target].maxHp = w.dummies.list[target].hp = 300;
    w.config.playgroundMode = true;
    w.itemId = 10;
    let t = 1000;
    const shoot = () => {
      h.fire();
      for (let i = 0; i < 60; i++) stepGame(w, 16, 16, (t += 16));
    };
    const m = combatOf(w).fire.meter;
    shoot();
    expect(m).toMatchObject({ shots: 1, hp: 190, shotsToKill: null, clipShots: 1 });
    expect(m.perType.slice(0, 2)).toEqual([150, 40]);
    // The combat log has the hit with its source, target and types, and the weapon's phase changes.
    const log = combatOf(w).fire.combatLog;
    expect(log.filter((e) => e.kind === "damage" && e.target === "Target")).toEqual([
      expect.objectContaining({ source: w.readAlias(w.nowMs) || "You", target: "Target", hp: 190, perType: [150, 40, 0, 0, 0, 0] }),
    ]);
    expect(log.find((e) => e.kind === "phase")).toMatchObject({ from: "idle", itemId: 10 });
    shoot();
    expect(w.dummies.list[target].alive).toBe(false);
    expect(m).toMatchObject({ shots: 2, shotsToKill: 2, timeToKillMs: m.lastHitMs! - m.firstHitMs! });
    expect(m.timeToKillMs).toBeGreaterThan(500);
    shoot();
    expect(m).toMatchObject({ shots: 1, hp: 0, shotsToKill: null, firstHitMs: null });
  });
});

describe("screen shake", () => {
  it.each([
    // shake amount, expected amplitude (px) and duration (ms); none on a safe terrain
    [50, 10, 500, false],
    [200, 15, 2000, false],
    [0, 0, 0, false],
    [50, 0, 0, true],
  ])("a blast of amount %i on the player shakes the view by %i px for %i ms (safe terrain: %s)", (amount, amplitude, ms, safe) => {
    const { w, h } = arena();
    setCombatItems(w, [{ ...SHELL, explosionScreenShakeAmount: amount }]);
    if (safe) {
      const level = emptyLevel(100, 100);
      level.floorIds = new Uint8Array(100 * 100).fill(1);
      level.terrainIds = Int32Array.from([0, 3]);
      setLevel(w, level, { id: 1, triggerRadius: 16, lowZ: 0, highZ: 200 });
      setCombatTerrains(w, [0, 1, 2, 3].map((i) => ({ healthRate: 0, safety: i === 3 })));
      w.player.body.x = w.player.body.y = 1000;
    }
    const bot = h.spawnDummy("Bot", 1040, 1000);
    fireProjectile(w.projectiles, w.defs.get(10)!, { x: 1040, y: 1000, owner: "dummy_enemy", ownerDummyIdx: bot, aim: Math.PI, baseHeight: 20 }, false);
    let t = 1000;
    const c = combatOf(w);
    while (t < 2000 && c.shake.untilMs === -Infinity) stepGame(w, 16, 16, (t += 16));
    const hitAt = w.nowMs;
    expect(c.shake.amplitude).toBe(amplitude);
    expect(Number.isFinite(c.shake.untilMs) ? c.shake.untilMs - hitAt : 0).toBe(ms);
    if (ms > 0) {
      w.camera.x = 500;
      shakeCamera(w, () => 1);
      expect(w.camera.x).toBe(500 + amplitude);
      w.nowMs = hitAt + ms;
      shakeCamera(w, () => 1);
      expect(w.camera.x).toBe(500 + amplitude);
    }
  });
});

describe("offline kill bookkeeping", () => {
  it("the killing dummy gains the kill; the player's bounty halves and the lost half is shared among living dummies; a destroyed dummy's bounty resets", () => {
    const { w, h } = arena();
    const shooter = h.spawnDummy("Shooter", 1040, 1000);
    h.spawnDummy("Idle", 1500, 1500);
    const dead = h.spawnDummy("Dead", 1600, 1600);
    w.dummies.list[dead].alive = false;
    w.stats.bounty = 101;
    w.stats.hp = 100;
    fireProjectile(w.projectiles, w.defs.get(10)!, { x: 1040, y: 1000, owner: "dummy_enemy", ownerDummyIdx: shooter, aim: Math.PI, baseHeight: 20 }, false);
    let t = 1000;
    while (t < 2000 && w.player.alive) stepGame(w, 16, 16, (t += 16));
    expect(w.player.alive).toBe(false);
    // 51 of 101 lost: 25 each to the two living dummies; the dead one gets nothing.
    expect(w.stats.bounty).toBe(50);
    expect(w.dummies.list.map((d) => [d.kills, d.bounty])).toEqual([[1, 25], [0, 25], [0, 0]]);
    // The player destroys the shooter: its bounty is credited, then reset.
    w.dummies.list[shooter].hp = 50;
    flyAt(w, 1032, 1000);
    expect(w.dummies.list[shooter]).toMatchObject({ alive: false, bounty: 0 });
  });

  it("offline, a death no dummy caused goes to the nearest living enemy dummy (kill and kill feed)", () => {
    const { w, h } = arena();
    h.spawnDummy("Far", 1400, 1000);
    h.spawnDummy("Near", 1000, 1200);
    h.spawnDummy("Friend", 1000, 1010, "player");
    fireProjectile(w.projectiles, w.defs.get(10)!, { x: 992, y: 1000, owner: "net", ownerDummyIdx: -2, aim: 0, baseHeight: 20 }, false);
    let t = 1000;
    while (t < 2000 && w.player.alive) stepGame(w, 16, 16, (t += 16));
    expect(w.player.alive).toBe(false);
    expect(w.dummies.list.map((d) => d.kills)).toEqual([0, 1, 0]);
    expect(w.stats.lastKillerName).toBe("Near");
    expect(combatOf(w).book.feed.map(killFeedLine).at(-1)).toMatch(/killed by Near$/);
  });
});

describe("remote players around the player's blasts", () => {
  const BOOM = { id: 13, itemType: ItemType.Projectile, aliveTime: 10, damageExplosiveInner: 30, damageExplosiveRadius: 40,
    explosionRecoilVehicle: 3000, explosionRecoilRadius: 100 };
  const near = (w: ReturnType<typeof arena>["w"], i: number) => w.dummies.list[i] as unknown as { _myNearMs: number; _allyNearMs: number; _netIvx: number };

  it("our blast stamps the remote players within its reach (the recoil radius here) + hull + 150 px as near our ordnance, an ally's as near an ally's", () => {
    const { w, h } = arena();
    w.defs.set(13, projectileDef(BOOM));
    setCombatItems(w, [SHELL, BOOM]);
    const inside = h.spawnNetPlayer(7, "In", "enemy", 2, 1);
    const outside = h.spawnNetPlayer(8, "Out", "enemy", 2, 1);
    h.updateNetPlayer(7, 500 + 100 + 16 + 149, 500, 0, 0, 0, 600);
    h.updateNetPlayer(8, 500 + 100 + 16 + 152, 500, 0, 0, 0, 600);
    combatOf(w).pendingBlasts.push({ x: 500, y: 500, z: 0, itemId: 13, owner: "player", ownerDummyIdx: -1, ownerNetTeamId: -1 });
    stepGame(w, 16, 16, 1016);
    expect(near(w, inside)._myNearMs).toBe(1016);
    expect(near(w, outside)._myNearMs).toBe(-Infinity);
    combatOf(w).pendingBlasts.push({ x: 500, y: 500, z: 0, itemId: 13, owner: "net_player", ownerDummyIdx: 5, ownerNetTeamId: -1 });
    stepGame(w, 16, 16, 1032);
    expect(near(w, inside)).toMatchObject({ _myNearMs: 1016, _allyNearMs: 1032 });
  });

  it("knockback moves a remote player's drawn body, not its hit points", () => {
    const { w, h } = arena();
    w.defs.set(13, projectileDef(BOOM));
    setCombatItems(w, [SHELL, BOOM]);
    const i = h.spawnNetPlayer(7, "Remote", "enemy", 2, 1);
    h.updateNetPlayer(7, 550, 500, 0, 0, 0, 600);
    combatOf(w).pendingBlasts.push({ x: 500, y: 500, z: 0, itemId: 13, owner: "player", ownerDummyIdx: -1, ownerNetTeamId: -1 });
    stepGame(w, 16, 16, 1016);
    expect(near(w, i)._netIvx).toBe(300);
    stepGame(w, 100, 100, 1116);
    expect(w.dummies.list[i].body.x).toBeGreaterThan(550);
    expect(w.dummies.list[i].hp).toBe(600);
  });
});

describe("repair blasts in the hit pass", () => {
  it("a repair explosion heals the owner's bots within its reach over its repair time and makes them glow; an enemy bot is not healed", () => {
    const { w, h } = arena();
    const MEND = { id: 14, itemType: ItemType.Repair, aliveTime: 10, repairPercent: 50, repairDistance: 100, repairTime: 100 };
    w.defs.set(14, projectileDef(MEND));
    setCombatItems(w, [SHELL, MEND]);
    const mate = h.spawnDummy("Mate", 540, 500, "player");
    const foe = h.spawnDummy("Foe", 520, 500, "enemy");
    for (const i of [mate, foe]) Object.assign(w.dummies.list[i], { hp: 20, maxHp: 100 });
    combatOf(w).pendingBlasts.push({ x: 500, y: 500, z: 0, itemId: 14, owner: "player", ownerDummyIdx: -1, ownerNetTeamId: -1 });
    stepGame(w, 16, 16, 1016);
    expect(w.dummies.list[mate]._repairGlowUntil).toBe(1016 + 2000);
    expect(w.dummies.list[mate].hp).toBe(20);
    stepGame(w, 16, 16, 1516);
    expect(w.dummies.list[mate].hp).toBeCloseTo(45);
    stepGame(w, 16, 16, 3000);
    expect(w.dummies.list[mate].hp).toBeCloseTo(70);
    expect(w.dummies.list[foe].hp).toBe(20);
  });

  it("a remote repair that names another player leaves the local player as it is; named for nobody known it heals the local player", () => {
    const { w, h } = arena();
    const MEND = { id: 14, itemType: ItemType.Repair, aliveTime: 10, repairAmount: 30, repairDistance: 100 };
    w.defs.set(14, projectileDef(MEND));
    setCombatItems(w, [SHELL, MEND]);
    h.spawnNetPlayer(7, "Medic", "player", 1, 1);
    h.updateNetPlayer(7, 990, 1000, 0, 0, 0, 600);
    Object.assign(w.stats, { hp: 40, maxHp: 100 });
    h.spawnNetExplosion(1000, 1000, 0, 14, 7, 7);
    stepGame(w, 16, 16, 1016);
    expect(w.stats.hp).toBe(40);
    h.spawnNetExplosion(1000, 1000, 0, 14, 7, 99);
    stepGame(w, 16, 16, 1032);
    expect(w.stats.hp).toBe(70);
  });
});

describe("what a death leaves offline", () => {
  const BOOM = { id: 13, itemType: ItemType.Projectile, aliveTime: 10, damageExplosiveInner: 30, damageExplosiveOuter: 30, damageExplosiveRadius: 60 };
  const WRECK = { id: 2, triggerRadius: 16, lowZ: 0, highZ: 200, dropItemId: 40, dropItemQuantity: 3, explodeItemId: 13, soundDeath: { blobName: "fx.blo", blobId: "crash" } };

  function scene() {
    const { w, h } = arena();
    w.defs.set(13, projectileDef(BOOM));
    setCombatItems(w, [SHELL, BOOM]);
    combatOf(w).vehicles.set(2, WRECK);
    const played: [string, number][] = [];
    installMapObjects(w, [], { log: () => {}, playSound: (s, volume) => played.push([s.blobId, volume]) });
    // The camera follows the drawn player.
    w.player.drawX = 1000;
    w.player.drawY = 1000;
    return { w, h, played };
  }

  it("a bot shot dead drops its vehicle's drop item, loses its orders, sounds its death by distance and sets off its explode item", () => {
    const { w, h, played } = scene();
    const bot = h.spawnDummy("Bot", 1100, 1000);
    const near = h.spawnDummy("Near", 1140, 1000);
    Object.assign(w.dummies.list[bot], { vehicleId: 2, hp: 10 });
    w.dummies.list[near].hp = 100;
    h.issueDummyMoveOrder(bot, 1200, 1200);
    expect(w.dummies.list[bot].orderQueue.length).toBeGreaterThan(0);
    flyAt(w, 1092, 1000);
    expect(w.dummies.list[bot]).toMatchObject({ alive: false, orderQueue: [] });
    expect(w.groundItems).toEqual([expect.objectContaining({ itemId: 40, quantity: 3 })]);
    expect(played).toContainEqual(["crash", expect.closeTo((1 - 100 / 800) * 0.6, 5)]);
    // The shell's own blast (40) and the wreck's explode item (30) both reach the neighbour.
    expect(w.dummies.list[near].hp).toBe(100 - 40 - 30);
  });

  it("offline a bot that destroys another earns a kill and the cash per kill of the purchase settings", () => {
    const { w, h } = scene();
    h.setBotPurchaseConfig({ enabled: true, startingCash: 0, cashPerKill: 25, cashPerDeath: 0, builds: [], defaultBuild: null });
    const killer = h.spawnDummy("Killer", 500, 500, "player");
    const victim = h.spawnDummy("Victim", 520, 500, "enemy");
    w.dummies.list[victim].hp = 10;
    combatOf(w).pendingBlasts.push({ x: 520, y: 500, z: 0, itemId: 13, owner: "dummy_player", ownerDummyIdx: killer, ownerNetTeamId: -1 });
    stepGame(w, 16, 16, 1016);
    expect(w.dummies.list[victim].alive).toBe(false);
    expect(w.dummies.list[killer]).toMatchObject({ kills: 1, cash: 25 });
  });

  it("the local player destroyed offline: its vehicle's explode item goes off and its drop item drops; connected neither", () => {
    for (const connected of [false, true]) {
      const { w, h } = scene();
      w.vehicle = { ...WRECK };
      w.config.netConnected = connected;
      const near = h.spawnDummy("Near", 1030, 1000);
      w.dummies.list[near].hp = 100;
      w.stats.hp = 5;
      combatOf(w).pendingBlasts.push({ x: 1000, y: 1000, z: 0, itemId: 13, owner: "dummy_enemy", ownerDummyIdx: near, ownerNetTeamId: -1 });
      stepGame(w, 16, 16, 1016);
      expect(w.player.alive).toBe(false);
      stepGame(w, 16, 16, 1032);
      expect(w.dummies.list[near].hp).toBe(connected ? 70 : 40);
      expect(w.groundItems.filter((g) => g.itemId === 40)).toHaveLength(connected ? 0 : 1);
    }
  });
});
