// The per-frame hit pass of the canvas: contact hits of flying projectiles on dummies and the local
// player, area damage of the frame's explosions (the direct hit excluded), and the deaths with their
// kill-feed entries. Remote players only flash and record a hit credit; the server owns their hit points.
import { createCombatState, createKillBook, type CombatState, type KillBook } from "../../game/combatRules";
import { bookDeath, contactHit, damageTarget, explosionHits, LOCAL_PLAYER, sideOfOwner, type Blast, type HitTarget } from "../../game/hitDetection";
import { explode } from "../../game/projectiles";
import { recordLocalHit, type NetPlayer } from "../../game/remotePlayers";
import type { PlayerUpdate } from "../../net/netController";
import type { Dummy } from "./dummies";
import { installLocalFire, type LocalFire } from "./localFireSection";
import type { GameWorld } from "./gameWorld";

type Fields = Record<string, unknown>;

/** What the canvas tells the zone about the local player's death (the network controller's sends). */
export interface CombatNet {
  sendPlayerUpdate: (u: PlayerUpdate) => unknown;
  sendPlayerDeath: (killType: number, killerPlayerId: number, killedVehicleId: number, x: number, y: number) => unknown;
}

const int16 = (v: number) => ((((Math.trunc(v) % 65536) + 65536 + 32768) % 65536) - 32768);

export interface CombatWorld {
  items: Map<number, Fields>;
  book: KillBook;
  teamKillsAllowed: boolean;
  energyShield: boolean;
  respawnDelayMs: number;
  fire: LocalFire;
  /** Set while connected; the player's own death is reported through it. */
  net: CombatNet | null;
}

const worlds = new WeakMap<GameWorld, CombatWorld>();

export function combatOf(w: GameWorld): CombatWorld {
  let c = worlds.get(w);
  if (!c) {
    const items = new Map<number, Fields>();
    c = { items, book: createKillBook(), teamKillsAllowed: true, energyShield: false, respawnDelayMs: 3000, fire: installLocalFire(w, items), net: null };
    worlds.set(w, c);
    installHitPass(w, c);
  }
  return c;
}

/** The zone's item records, for damage and trigger fields. */
export function setCombatItems(w: GameWorld, items: readonly Fields[]): void {
  const c = combatOf(w);
  c.items.clear();
  for (const it of items) if (typeof it.id === "number") c.items.set(it.id, it);
}

interface Live {
  target: HitTarget;
  dummy: Dummy | null;
}

function stateOfDummy(d: Dummy): CombatState {
  const s = createCombatState(d.maxHp, d.maxEnergy);
  s.hp = d.hp;
  s.energy = d.energy;
  s.alive = d.alive;
  return s;
}

function targetsOf(w: GameWorld): Live[] {
  const out: Live[] = w.dummies.list.map((d, idx) => ({
    dummy: d,
    target: {
      idx, name: d.name, x: d.body.x, y: d.body.y, side: d.team, netTeamId: d._netTeamId, isRemote: d.isNetPlayer,
      vehicle: w.vehicle ?? undefined, state: stateOfDummy(d), bounty: d.bounty,
    },
  }));
  const p = w.player;
  const c = w.config;
  if (p.alive && !c.spectator && !c.godMode && w.nowMs >= w.stats.warpInvulnUntil) {
    const s = createCombatState(w.stats.maxHp, w.stats.maxEnergy);
    s.hp = w.stats.hp;
    s.energy = w.stats.energy;
    out.push({
      dummy: null,
      target: { idx: LOCAL_PLAYER, name: w.readAlias(w.nowMs) || "You", x: p.body.x, y: p.body.y, side: "player", netTeamId: -1, isRemote: false,
        vehicle: w.vehicle ?? undefined, state: s, bounty: w.stats.bounty },
    });
  }
  return out;
}

function settle(w: GameWorld, c: CombatWorld, live: Live, killerOwner: string, killerIdx: number): void {
  const t = live.target;
  const killerName = killerIdx >= 0 ? (w.dummies.list[killerIdx]?.name ?? "enemy") : killerOwner === "player" ? w.readAlias(w.nowMs) || "You" : "enemy";
  const killer = { name: killerName, side: sideOfOwner(killerOwner) };
  if (live.dummy) {
    const d = live.dummy;
    if (d.isNetPlayer) return;
    d.hp = t.state.hp;
    d.energy = t.state.energy;
    if (d.alive && !t.state.alive) {
      d.alive = false;
      d.deaths++;
      bookDeath(c.book, killer, { name: d.name, side: d.team, bounty: d.bounty }, w.nowMs);
      w.stats.kills = c.book.player.kills;
      w.stats.bounty = Math.max(w.stats.bounty, c.book.player.bounty);
      if (killerOwner === "player") w.stats.lastKilledName = d.name;
    }
    return;
  }
  w.stats.hp = t.state.hp;
  w.stats.energy = t.state.energy;
  if (!t.state.alive && w.player.alive) {
    w.player.alive = false;
    bookDeath(c.book, killer, { name: t.name, side: "player", bounty: w.stats.bounty, local: true }, w.nowMs);
    w.stats.deaths = c.book.player.deaths;
    w.stats.lastKillerName = killer.name;
    // The HUD record is filled before this pass; a sender reading it this frame must not see the old health.
    w.hud.hp = 0;
    if (w.config.netConnected && c.net) reportOwnDeath(w, c.net, killerIdx >= 0 ? w.dummies.list[killerIdx] : undefined);
  }
}

/** Health 0 and no motion at the death spot, then the death report naming the killer's net id (0 when none). */
function reportOwnDeath(w: GameWorld, net: CombatNet, killer: Dummy | undefined): void {
  const b = w.player.body;
  const x = int16(b.x);
  const y = int16(b.y);
  const killerId = killer?.isNetPlayer ? ((killer as unknown as NetPlayer).netPlayerId ?? 0) : 0;
  const vehicleId = typeof w.vehicle?.id === "number" ? w.vehicle.id : 0;
  net.sendPlayerUpdate({
    energy: Math.floor(w.stats.energy), health: 0, velocityX: 0, velocityY: 0, velocityZ: 0, positionX: x, positionY: y, positionZ: 0,
    yaw: ((Math.round(b.direction) % 240) + 240) % 240, direction: 0, itemId: 0, activeEquip: [],
  });
  net.sendPlayerDeath(0, killerId, vehicleId, x, y);
}

function installHitPass(w: GameWorld, c: CombatWorld): void {
  const prev = w.hooks.hits;
  w.hooks.hits = (world, dt, dtLong) => {
    prev(world, dt, dtLong);
    if (c.items.size === 0) return;
    const live = targetsOf(w);
    const targets = live.map((l) => l.target);
    const rules = { teamKillsAllowed: c.teamKillsAllowed, energyShield: c.energyShield };
    const direct = new Map<object, number>();
    for (const p of w.projectiles.projectiles) {
      if (!p.alive || p.inactive) continue;
      const item = c.items.get(p.itemId);
      if (!item) continue;
      const hit = contactHit(p, item, targets);
      if (!hit) continue;
      const l = live.find((x) => x.target === hit)!;
      const before = w.projectiles.events.length;
      explode(w.projectiles, p, w.defs.get(p.itemId) ?? null, p.z);
      const ev = w.projectiles.events.slice(before).find((e) => e.type === "explode");
      if (ev) direct.set(ev, hit.idx);
      if (hit.isRemote) {
        if (p.ownerDummyIdx === LOCAL_PLAYER && sideOfOwner(p.owner) === "player") recordLocalHit(l.dummy as unknown as NetPlayer, w.nowMs);
        continue;
      }
      damageTarget(item, p, hit, rules);
      settle(w, c, l, p.owner, p.ownerDummyIdx);
    }
    for (const e of w.projectiles.events) {
      if (e.type !== "explode" || e.vehicleDeath) continue;
      const ev = e as unknown as { x: number; y: number; itemId: number; owner: string; ownerDummyIdx: number; ownerNetTeamId: number };
      const item = c.items.get(ev.itemId);
      if (!item) continue;
      const d = direct.get(e) ?? -1;
      const blast: Blast = { x: ev.x, y: ev.y, z: 0, itemId: ev.itemId, owner: ev.owner, ownerNetTeamId: ev.ownerNetTeamId,
        directHitIdx: d, directHitPlayer: d === LOCAL_PLAYER };
      for (const h of explosionHits(blast, item, targets.filter((t) => t.state.alive), rules)) {
        const l = live.find((x) => x.target === h.target)!;
        if (h.target.isRemote) {
          if (ev.ownerDummyIdx === LOCAL_PLAYER && sideOfOwner(ev.owner) === "player") recordLocalHit(l.dummy as unknown as NetPlayer, w.nowMs);
        } else settle(w, c, l, ev.owner, ev.ownerDummyIdx);
      }
    }
  };
}
