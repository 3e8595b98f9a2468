// The remote-player operations of the game handle over the canvas's dummy list: remote players are
// dummies with the network fields added, so the hit tests and the renderer see them like any dummy.
import { ItemType } from "../formats/itm";
import { chatBubbleText, createRemoteState, spawnServerProjectile, deadReckon, findNetPlayer, killNetPlayerDummy, noteClockSync,
  removeNetPlayer, runPendingRevives, spawnNetPlayer, spawnNetProjectile, updateNetPlayer, type NetPlayer, type NetUpdate,
  type RemoteEnv } from "../game/remotePlayers";
import { fireProjectile, stepProjectile, trailLifeTicks } from "../game/projectiles";
import { angleOfDirection } from "../game/physics";
import { combatOf, noteRemoteDamage } from "./combatSection";
import { addKillFeed, killFeedLine } from "../game/combatRules";
import { createDummy } from "./dummies";
import { addBlip, blipOfShot } from "../game/radarBlips";
import { radarBlipsOf } from "./radarActors";
import { remoteNewsOperations } from "./remoteNewsOps";
import { isReplayPlaying } from "./replayOps";
import type { GameWorld } from "./gameWorld";

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

export function remoteOperations(w: GameWorld, log: (line: string) => void = (l) => console.warn(l)) {
  const rs = createRemoteState(w.dummies.list as unknown as NetPlayer[]);
  const env: RemoteEnv = {
    now: () => w.nowMs,
    log,
    sound: () => {},
    vehicle: (id) => combatOf(w).vehicles.get(id) ?? (w.vehicle && w.vehicle.id === id ? w.vehicle : undefined),
    item: (id) => {
      const def = w.defs.get(id);
      if (!def) return undefined;
      return {
        itemType: def.children.length > 0 ? ItemType.MultiUse : ItemType.Projectile,
        fireDelay: def.fireDelay,
        children: def.children.map((c) => ({ itemID: c.itemId, deltaX: c.deltaX, deltaY: c.deltaY, deltaZ: c.deltaZ, deltaAngle: c.deltaAngle })),
      };
    },
    replayPlaying: () => isReplayPlaying(w),
    respawnDelayMs: 3000,
    listener: () => ({ x: w.player.body.x, y: w.player.body.y }),
    onCreditedDamage: (p, hp) => noteRemoteDamage(combatOf(w), p, rs.players.indexOf(p), hp, w.nowMs),
    spawnProjectile: (s) => {
      const def = w.defs.get(s.itemId);
      if (!def) return;
      const p = fireProjectile(w.projectiles, def, {
        x: s.x, y: s.y, baseHeight: s.z, owner: s.owner, ownerDummyIdx: s.ownerDummyIdx, ownerNetTeamId: s.ownerNetTeamId,
        shooterVx: s.inheritVx / 100, shooterVy: s.inheritVy / 100, aim: angleOfDirection(s.direction),
      }, false);
      if (!p) return;
      const trail = trailLifeTicks(def.trailGraphic);
      for (let i = 0; i < s.ageTicks && p.alive; i++)
        if (!stepProjectile(w.projectiles, p, def, trail, w.level, null)) p.alive = false;
    },
  };
  const prev = w.hooks.botMove;
  w.hooks.botMove = (world, dt, dtLong) => {
    prev(world, dt, dtLong);
    runPendingRevives(rs, env);
    // The debug switch `__netSnap` draws remote players at their last packet position.
    deadReckon(rs, env, dtLong, w.config.speed, undefined, Boolean((globalThis as { __netSnap?: unknown }).__netSnap));
  };
  const byId = (id: number) => findNetPlayer(rs, id) as (NetPlayer & { bounty?: number; kills?: number }) | undefined;
  const { explainsRepairRise, showRepairRise, ...news } = remoteNewsOperations(w, rs, env);
  env.spectating = () => w.config.spectator;
  env.repairRiseExplained = explainsRepairRise;
  env.onRepairRise = showRepairRise;
  return {
    ...news,
    spawnNetPlayer(netId: number, name: string, team: "player" | "enemy", teamId: number, vehicleId: number) {
      const before = rs.players.length;
      const i = spawnNetPlayer(rs, env, netId, name, team, teamId, vehicleId);
      if (i >= before) {
        // A new remote player: give it the canvas's dummy fields under the network record.
        const p = rs.players[i];
        const d = createDummy(p.name, 0, 0, p.team);
        const { body: _b, ...net } = p;
        rs.players[i] = Object.assign(d, net, { deathTimer: 0 }) as unknown as NetPlayer;
        w.dummies.byNetId.clear();
      }
      return i;
    },
    updateNetPlayer(netId: number, x: number, y: number, vx: number, vy: number, heading: number, health: number,
      energy?: number, moveInput?: number, stamp?: number, cloaked?: boolean) {
      const u: NetUpdate = { netId, x, y, vx, vy, heading, health, energy, stamp, moveInput, cloaked };
      const before = byId(netId);
      const hp = before?.alive ? before.hp : NaN;
      const result = updateNetPlayer(rs, env, u);
      // the zone's health news confirms our latest hit on that player
      if (Number.isFinite(health) && hp > health) combatOf(w).hitRing.confirmHit(netId, hp - health, w.nowMs);
      return result;
    },
    updateNetPlayerTeam(netId: number, team: "player" | "enemy", teamId: number) {
      const p = byId(netId);
      if (p && Number.isInteger(teamId)) {
        p.team = team === "player" ? "player" : "enemy";
        p._netTeamId = teamId;
      }
    },
    removeNetPlayer(netId: number) {
      removeNetPlayer(rs, netId);
      w.dummies.byNetId.clear();
    },
    removeAllNetPlayers() {
      for (let i = rs.players.length - 1; i >= 0; i--) if (rs.players[i].isNetPlayer) rs.players.splice(i, 1);
      rs.index.clear();
      w.dummies.byNetId.clear();
    },
    spawnNetProjectile: (firerId: number, itemId: number, heading: number, stamp?: number, x?: number, y?: number) =>
      spawnNetProjectile(rs, env, firerId, itemId, heading, stamp, x, y),
    /** A shot the zone created; an item with a radar colour leaves a radar blip for its lifetime. */
    spawnServerProjectile(x: number, y: number, z: number, itemId: number, heading: number, ownerId: number) {
      const n = spawnServerProjectile(rs, env, x, y, z, itemId, heading, ownerId);
      const blip = n > 0 ? blipOfShot(combatOf(w).items.get(itemId), x, y, w.nowMs) : null;
      if (blip) addBlip(radarBlipsOf(w), blip);
      return n;
    },
    /** A remote player died; with the killer's name (from the zone's death news) the kill feed gets its line. */
    killNetPlayerDummy(netId: number, killer?: string) {
      if (isReplayPlaying(w)) return false;
      const p = byId(netId);
      const died = killNetPlayerDummy(rs, env, netId);
      if (!p || typeof killer !== "string" || !killer) return died;
      const own = w.readAlias(w.nowMs);
      if (killer === own) {
        const ring = combatOf(w).hitRing;
        const hitAt = ring.lastHitAt(netId);
        ring.recordDeath(netId, p.name, hitAt === null ? -1 : Math.round(w.nowMs - hitAt), w.nowMs);
      }
      const killerSide = killer === own ? "player" : (rs.players.find((d) => d.isNetPlayer && d.name === killer)?.team ?? "enemy");
      addKillFeed(combatOf(w).book, { killer, victim: p.name, killerTeam: killerSide, victimTeam: p.team, isSelfKill: killer === p.name,
        timestamp: w.nowMs });
      return died;
    },
    noteClockSync: (serverNowMs: number) => noteClockSync(rs, serverNowMs, w.nowMs),
    showChatBubble(sender: string | number, text: string) {
      const p = typeof sender === "number" ? byId(sender) : rs.players.find((d) => d.isNetPlayer && d.name === sender);
      if (p && typeof text === "string") {
        p._chatText = chatBubbleText(text);
        p._chatStartMs = w.nowMs;
      }
    },
    setNetPlayerBounty(netId: number, bounty: number) {
      const p = byId(netId);
      if (p && finite(bounty)) p.bounty = bounty;
    },
    /** The server says the local player died. */
    netKillPlayer(killer: string, _points?: number, experience?: number, cash?: number) {
      const p = w.player;
      if (!p.alive || isReplayPlaying(w)) return;
      p.alive = false;
      w.stats.hp = 0;
      w.stats.deaths++;
      if (finite(experience)) w.stats.experience += experience;
      if (finite(cash)) w.stats.cash += cash;
      const name = typeof killer === "string" && killer ? killer : "enemy";
      w.stats.lastKillerName = name;
      const book = combatOf(w).book;
      book.player.deaths = w.stats.deaths;
      addKillFeed(book, { killer: name, victim: w.readAlias(w.nowMs) || "You", killerTeam: "enemy", victimTeam: "player",
        isSelfKill: false, timestamp: w.nowMs });
    },
    /**
     * With the debug switch `__deathHold` set: how long a remote player's fall may wait so that a shot
     * within 600 px flying at it arrives first (min(arrival + 40, 400) ms; 0 when it is 15 ms or less).
     */
    getNetDeathHoldMs(netId: number): number {
      if (!(globalThis as { __deathHold?: unknown }).__deathHold) return 0;
      const t = byId(netId);
      if (!t) return 0;
      let best = Infinity;
      for (const q of w.projectiles.projectiles) {
        if (!q.alive || (q.owner !== "player" && q.owner !== "net" && q.owner !== "net_player")) continue;
        const dx = t.body.x - q.x;
        const dy = t.body.y - q.y;
        const d = Math.hypot(dx, dy);
        if (d > 600 || d === 0) continue;
        const closing = ((q.x - q.prevX) * dx + (q.y - q.prevY) * dy) / d; // px per 10 ms step
        if (closing > 0) best = Math.min(best, (d / closing) * 10);
      }
      return Number.isFinite(best) && best > 15 ? Math.min(best + 40, 400) : 0;
    },
    /** The canvas's kill feed, oldest first, each entry with the line it shows. */
    getKillFeed: () => combatOf(w).book.feed.map((e) => ({ ...e, line: killFeedLine(e) })),
    /** A one-frame fire request. */
    fire() {
      combatOf(w).fire.request = true;
    },
    addPlayerKill() {
      w.stats.kills++;
    },
    setLocalPlayerStats(kills: number, deaths: number) {
      if (finite(kills)) w.stats.kills = kills;
      if (finite(deaths)) w.stats.deaths = deaths;
    },
    setNetPlayerStats(netId: number, kills: number, deaths: number) {
      const p = byId(netId) as (NetPlayer & { kills?: number }) | undefined;
      if (!p) return;
      if (finite(kills)) p.kills = kills;
      if (finite(deaths)) p.deaths = deaths;
    },
    addNetPlayerStats(netId: number, kills: number, deaths: number) {
      const p = byId(netId) as (NetPlayer & { kills?: number }) | undefined;
      if (!p) return;
      if (finite(kills)) p.kills = (p.kills ?? 0) + kills;
      if (finite(deaths)) p.deaths += deaths;
    },
    addNetPlayerKill(netId: number) {
      const p = byId(netId);
      if (p) p.kills = (p.kills ?? 0) + 1;
    },
  };
}

