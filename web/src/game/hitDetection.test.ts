import { describe, expect, it } from "vitest";
import { createCombatState, createKillBook, killFeedLine } from "./combatRules";
import { bookDeath, contactHit, explosionHits, hullHit, LOCAL_PLAYER, passesFilters, proximityStep, type HitTarget, type Shot } from "./hitDetection";

const VEH = { triggerRadius: 16, lowZ: 0, highZ: 40, weight: 100 };

function target(idx: number, x: number, y: number, over: Partial<HitTarget> = {}): HitTarget {
  return { idx, name: `t${idx}`, x, y, side: "enemy", netTeamId: -1, isRemote: false, vehicle: VEH, state: createCombatState(200, 0), bounty: 0, ...over };
}

function shot(x: number, y: number, over: Partial<Shot> = {}): Shot {
  return { x, y, z: 20, alive: true, itemId: 1, owner: "player", ownerDummyIdx: LOCAL_PLAYER, ownerNetTeamId: -1, proxTargetIdx: -1, proxPrevDistSq: 0, proxTimeout: 0, ...over };
}

describe("filters and hull", () => {
  it.each([
    ["mode 0 hits the other side", { triggerMode: 0 }, "enemy", true],
    ["mode 0 spares the own side", { triggerMode: 0 }, "player", false],
    ["mode 1 only the own side", { triggerMode: 1 }, "player", true],
    ["mode 3 never on contact", { triggerMode: 3 }, "enemy", false],
    ["weight at least 150", { triggerWeight: 150 }, "enemy", false],
    ["weight at most 150", { triggerWeight: -150 }, "enemy", true],
  ])("%s", (_n, item, side, hit) => {
    expect(passesFilters(item, { owner: "player", ownerNetTeamId: -1 }, target(0, 0, 0, { side: side as "player" | "enemy" }))).toBe(hit);
  });

  it("server team ids decide the side when both are known; weaponPhysicsOwned 1 is never hit", () => {
    const t = target(0, 0, 0, { side: "enemy", netTeamId: 4 });
    expect(passesFilters({}, { owner: "net", ownerNetTeamId: 4 }, t)).toBe(false);
    expect(passesFilters({}, { owner: "player", ownerNetTeamId: -1 }, target(0, 0, 0, { vehicle: { ...VEH, weaponPhysicsOwned: 1 } }))).toBe(false);
  });

  it("a trigger-mode-3 shot with a repair child still triggers on any living target", () => {
    const own = target(0, 0, 0, { side: "player" });
    expect(contactHit(shot(0, 0), { triggerMode: 3 }, [own])).toBeNull();
    expect(contactHit(shot(0, 0), { triggerMode: 3 }, [own], true)).toBe(own);
  });

  it("hull test uses the unsquashed vertical offset and the height band", () => {
    const t = target(0, 0, 0);
    expect(hullHit({ x: 15, y: 0, z: 20 }, t)).toBe(true);
    expect(hullHit({ x: 0, y: 11.3, z: 20 }, t)).toBe(false); // 11.3 / 0.7 = 16
    expect(hullHit({ x: 0, y: 0, z: 41 }, t)).toBe(false);
    expect(hullHit({ x: 0, y: 0, z: 20 }, target(0, 0, 0, { vehicle: { triggerRadius: 0 } }))).toBe(false);
  });

  it("skips the owner and dead targets", () => {
    const owner = target(2, 0, 0, { side: "player" });
    const dead = target(3, 0, 0);
    dead.state.alive = false;
    expect(contactHit(shot(0, 0, { ownerDummyIdx: 2, owner: "dummy_enemy" }), {}, [owner, dead])).toBeNull();
  });
});

describe("proximity fuse", () => {
  it("explodes on the first step at which the distance grows", () => {
    const t = target(0, 100, 0);
    const s = shot(40, 30);
    const item = { proximityRadius: 60 };
    const path = [[40, 30], [70, 30], [100, 30], [130, 30]];
    const fired: number[] = [];
    path.forEach(([x, y], i) => {
      s.x = x;
      s.y = y;
      if (proximityStep(s, item, [t], 100)) fired.push(i);
    });
    expect(s.proxTargetIdx).toBe(0);
    expect(fired).toEqual([3]);
  });

  it("explodes when the locked target dies or the timeout runs out", () => {
    const t = target(0, 0, 0);
    const s = shot(30, 0);
    expect(proximityStep(s, { proximityRadius: 40 }, [t], 2)).toBe(false);
    expect(proximityStep(s, { proximityRadius: 40 }, [t], 2)).toBe(false);
    expect(proximityStep(s, { proximityRadius: 40 }, [t], 2)).toBe(true);
    const s2 = shot(30, 0);
    proximityStep(s2, { proximityRadius: 40 }, [t], 50);
    t.state.alive = false;
    expect(proximityStep(s2, { proximityRadius: 40 }, [t], 50)).toBe(true);
  });
});

describe("explosions", () => {
  const grenade = { damageExplosiveInner: 100, damageExplosiveOuter: 100, damageExplosiveRadius: 80 };
  const rules = { teamKillsAllowed: true, energyShield: false };

  it("a direct hit is not counted again by its own explosion's area damage", () => {
    const direct = target(0, 0, 0);
    const near = target(1, 30, 0);
    const hits = explosionHits({ x: 0, y: 0, z: 20, itemId: 1, owner: "player", ownerNetTeamId: -1, directHitIdx: 0, directHitPlayer: false }, grenade, [direct, near], rules);
    expect(hits.map((h) => h.target.idx)).toEqual([1]);
    expect(direct.state.hp).toBe(200);
    expect(near.state.hp).toBe(100);
  });

  it("friendly area damage with team kills forbidden leaves the player at 1 hit point", () => {
    const me = target(LOCAL_PLAYER, 10, 0, { side: "player" });
    me.state.hp = 50;
    const blast = { x: 0, y: 0, z: 20, itemId: 1, owner: "dummy_player", ownerNetTeamId: -1, directHitIdx: -1, directHitPlayer: false };
    explosionHits(blast, grenade, [me], { ...rules, teamKillsAllowed: false });
    expect(me.state).toMatchObject({ hp: 1, alive: true });
    explosionHits({ ...blast, owner: "dummy_enemy" }, grenade, [me], { ...rules, teamKillsAllowed: false });
    expect(me.state.alive).toBe(false);
  });

  it("a player on a safe terrain and remote players take no damage; targets beyond the radius are untouched", () => {
    const me = target(LOCAL_PLAYER, 10, 0, { side: "player", safe: true });
    const remote = target(4, 10, 0, { isRemote: true });
    const far = target(5, 200, 0);
    const hits = explosionHits({ x: 0, y: 0, z: 20, itemId: 1, owner: "dummy_enemy", ownerNetTeamId: -1, directHitIdx: -1, directHitPlayer: false }, grenade, [me, remote, far], rules);
    expect(hits.map((h) => [h.target.idx, h.result])).toEqual([[LOCAL_PLAYER, null], [4, null]]);
    expect(me.state.hp).toBe(200);
  });

  it("damageMode 2 spares the own side's dummies, 3 hits only them", () => {
    const own = target(0, 10, 0, { side: "player" });
    const foe = target(1, 10, 0);
    const blast = { x: 0, y: 0, z: 20, itemId: 1, owner: "player", ownerNetTeamId: -1, directHitIdx: -1, directHitPlayer: false };
    expect(explosionHits(blast, { ...grenade, damageMode: 2 }, [own, foe], rules).map((h) => h.target.idx)).toEqual([1]);
    expect(explosionHits(blast, { ...grenade, damageMode: 3 }, [own, foe], rules).map((h) => h.target.idx)).toEqual([0]);
  });
});

describe("deaths", () => {
  it("a kill by the player's side books the feed, the kill and the bounty; a death of the player counts", () => {
    const book = createKillBook();
    bookDeath(book, { name: "Me", side: "player" }, { name: "Bot", side: "enemy", bounty: 40 }, 5);
    bookDeath(book, null, { name: "Me", side: "player", bounty: 0, local: true }, 6);
    expect(book.player).toMatchObject({ kills: 1, deaths: 1, bounty: 40 });
    expect(book.feed.map(killFeedLine)).toEqual(["Bot killed by Me", "Me killed by enemy"]);
  });
});
