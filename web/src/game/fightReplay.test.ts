// A recorded fight between two players replayed through both clients' pipelines: the shooter's view
// (remote victim, hit credits, server-owned hit points) and the victim's view (remote shooter, local
// damage and death). Both must end with the same kill-feed line.
import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { createCombatState, createKillBook, killFeedLine } from "./combatRules";
import { bookDeath, contactHit, damageTarget, LOCAL_PLAYER, type HitTarget, type Shot } from "./hitDetection";
import { attributeDrop, createRemoteState, findNetPlayer, killNetPlayerDummy, recordLocalHit, spawnNetPlayer, spawnNetProjectile,
  updateNetPlayer, type RemoteEnv, type RemoteShot } from "./remotePlayers";

const VEHICLE = { id: 1, hitpoints: 500, triggerRadius: 16, lowZ: 0, highZ: 60, rollTopSpeed: 300 };
const CANNON = { itemType: ItemType.Projectile, fireDelay: 20, damageKineticInner: 300, triggerMode: 0 };

// What the server relayed, in order: A (net id 1, "Ace") shoots B (net id 2, "Bolt") twice.
const RECORD = [
  { t: 1000, kind: "shot", firer: 1, stamp: 1000 },
  { t: 1050, kind: "state", id: 2, health: 200 },
  { t: 1500, kind: "shot", firer: 1, stamp: 1500 },
  { t: 1550, kind: "state", id: 2, health: 0 },
  { t: 1560, kind: "death", id: 2, killer: 1 },
] as const;

function env(clock: { t: number }, shots: RemoteShot[]): RemoteEnv {
  return {
    now: () => clock.t, log: () => {}, sound: () => {}, replayPlaying: () => false, respawnDelayMs: 3000,
    vehicle: (id) => (id === 1 ? VEHICLE : undefined), item: (id) => (id === 10 ? CANNON : undefined),
    spawnProjectile: (s) => shots.push(s),
  };
}

const shotAt = (x: number, y: number, owner: string, team: number): Shot => ({
  x, y, z: 20, alive: true, itemId: 10, owner, ownerDummyIdx: owner === "player" ? LOCAL_PLAYER : 0, ownerNetTeamId: team,
  proxTargetIdx: -1, proxPrevDistSq: 0, proxTimeout: 0,
});

function shooterSide(): string[] {
  const clock = { t: 0 };
  const e = env(clock, []);
  const rs = createRemoteState();
  const book = createKillBook();
  spawnNetPlayer(rs, e, 2, "Bolt", "enemy", 2, 1);
  updateNetPlayer(rs, e, { netId: 2, x: 400, y: 300, vx: 0, vy: 0, heading: 0, health: 500 });
  const bolt = findNetPlayer(rs, 2)!;
  const credited: number[] = [];
  for (const ev of RECORD) {
    clock.t = ev.t;
    if (ev.kind === "shot") {
      // Our own projectile reaches the remote player's hull.
      const target: HitTarget = { idx: 0, name: bolt.name, x: bolt.body.x, y: bolt.body.y, side: "enemy", netTeamId: 2, isRemote: true,
        vehicle: VEHICLE, state: createCombatState(bolt.hp, 0), bounty: 0 };
      const hit = contactHit(shotAt(bolt.body.x + 5, bolt.body.y, "player", 1), CANNON, [target]);
      expect(damageTarget(CANNON, { x: 0, y: 0, z: 20, owner: "player", ownerNetTeamId: 1 }, hit!, { teamKillsAllowed: true, energyShield: false })).toBeNull();
      recordLocalHit(bolt, clock.t);
    } else if (ev.kind === "state") {
      const before = bolt.hp;
      updateNetPlayer(rs, e, { netId: ev.id, x: 400, y: 300, vx: 0, vy: 0, heading: 0, health: ev.health });
      credited.push(before - ev.health);
    } else {
      killNetPlayerDummy(rs, e, ev.id);
      bookDeath(book, { name: "Ace", side: "player" }, { name: bolt.name, side: "enemy", bounty: 0 }, clock.t);
    }
  }
  expect(bolt).toMatchObject({ alive: false, deaths: 1, _myHitCredits: [] });
  expect(credited).toEqual([300, 200]);
  expect(book.player.kills).toBe(1);
  return book.feed.map(killFeedLine);
}

function victimSide(): string[] {
  const clock = { t: 0 };
  const shots: RemoteShot[] = [];
  const e = env(clock, shots);
  const rs = createRemoteState();
  const book = createKillBook();
  spawnNetPlayer(rs, e, 1, "Ace", "enemy", 1, 1);
  updateNetPlayer(rs, e, { netId: 1, x: 100, y: 300, vx: 0, vy: 0, heading: 60, health: 500 });
  const me: HitTarget = { idx: LOCAL_PLAYER, name: "Bolt", x: 400, y: 300, side: "player", netTeamId: 2, isRemote: false,
    vehicle: VEHICLE, state: createCombatState(500, 0), bounty: 0 };
  let killer: string | null = null;
  for (const ev of RECORD) {
    clock.t = ev.t;
    if (ev.kind !== "shot") continue;
    expect(spawnNetProjectile(rs, e, ev.firer, 10, 60, ev.stamp)).toBe(1);
    // A duplicate delivery of the same shot spawns nothing.
    expect(spawnNetProjectile(rs, e, ev.firer, 10, 60, ev.stamp)).toBe(0);
    const s = shots[shots.length - 1];
    const flying = shotAt(me.x - 4, me.y, s.owner, s.ownerNetTeamId);
    const hit = contactHit(flying, CANNON, [me]);
    expect(hit).toBe(me);
    const r = damageTarget(CANNON, { ...flying, x: s.x, y: s.y }, me, { teamKillsAllowed: false, energyShield: false });
    if (r?.killed) {
      killer = findNetPlayer(rs, ev.firer)!.name;
      bookDeath(book, { name: killer, side: "enemy" }, { name: me.name, side: "player", bounty: 0, local: true }, clock.t);
    }
  }
  expect(shots).toHaveLength(2);
  expect(me.state).toMatchObject({ hp: 0, alive: false });
  expect(book.player.deaths).toBe(1);
  return book.feed.map(killFeedLine);
}

describe("a recorded fight replayed on both sides", () => {
  it("ends with the same kill-feed line for the shooter and the victim", () => {
    const a = shooterSide();
    const b = victimSide();
    expect(a).toEqual(["Bolt killed by Ace"]);
    expect(b).toEqual(a);
  });
});
