// The target-directed brain of the hunt, league, triple-threat and offense/defense bots: it picks a
// foe in reach and duels it at its combat range, and otherwise walks its path (through portals
// where the warp graph says so) toward the first of its targets.
import type { RandomSource } from "../../game/random";
import type { Brain, Intent, Observation, ObservedPlayer } from "../brainSeam";
import { directionTo, keysToward, turnBetween } from "../directBrain";
import { aimProfile, fireToleranceDeg } from "./aimModel";
import { followPath, freshFollower } from "./pathFollower";
import { clearShot } from "./sightLines";
import { targetsFor, type TargetKind } from "./objectiveTargets";
import { flagDepth, labelRegions, planWarps, regionOf, type FlagDepth, type WarpGraph } from "./warpGraph";
import { freshBrainZone, updateBrainZone } from "./brainZone";
import type { ZoneContext } from "./zoneTargets";

export interface TargetDirectedOptions {
  targets: TargetKind;
  engageRange?: number;
  combatRange?: number;
  aimSkill?: number;
  useWarps?: boolean;
  /** Both sides defend rooms (a roster above 10). */
  mirror?: boolean;
}

const DEFAULT_ENGAGE_PX = 600;
const KEEP_ENGAGED = 1.15;
const PORTAL_REACH_PX = 24;
const SEPARATION_PX = 64;
const DEFENDER_LEASH_PX = 1100;

interface Duel {
  foeId: number;
  side: 1 | -1;
  flipAtMs: number;
}

const distance = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.hypot(a.x - b.x, a.y - b.y);

function moveToward(o: Observation, point: { x: number; y: number }): Intent {
  return keysToward(o.self.direction, directionTo(o.self.x, o.self.y, point.x, point.y));
}

export function targetDirectedBrain(name: string, options: TargetDirectedOptions, random: RandomSource): Brain {
  const follower = freshFollower();
  let duel: Duel | null = null;
  const zone = freshBrainZone();
  let zoneContext: ZoneContext = { analysis: null, graph: null, spawnPoint: null, mirror: false };
  let depth: { flag: { x: number; y: number }; graph: WarpGraph; depth: FlagDepth } | null = null;
  const engageRange = options.engageRange ?? DEFAULT_ENGAGE_PX;
  const aim = aimProfile(options.aimSkill ?? 0.6);

  function visible(o: Observation, p: ObservedPlayer): boolean {
    if (!o.nav) return true;
    return clearShot({ width: o.nav.width, height: o.nav.height, tiles: o.nav.shotGrid }, o.self.x, o.self.y, p.x, p.y);
  }

  let regionsGrid: Uint8Array | null = null;
  let regions: Pick<WarpGraph, "width" | "height" | "regions"> | null = null;
  function regionsOf(nav: NonNullable<Observation["nav"]>) {
    if (regionsGrid !== nav.grid) {
      regionsGrid = nav.grid;
      regions = { width: nav.width, height: nav.height, regions: labelRegions({ width: nav.width, height: nav.height, tiles: nav.grid }).regions };
    }
    return regions!;
  }

  /** Walking distance over the warp graph to the flag, else the straight distance. */
  function toFlag(flag: { x: number; y: number }, p: { x: number; y: number }): number {
    const graph = zoneContext.graph;
    if (!graph) return distance(flag, p);
    if (!depth || depth.graph !== graph || depth.flag.x !== flag.x || depth.flag.y !== flag.y) depth = { flag: { x: flag.x, y: flag.y }, graph, depth: flagDepth(graph, flag) };
    const walk = depth.depth.walkDistance(p);
    return Number.isFinite(walk) ? walk : distance(flag, p);
  }

  /** A defender fights only near its flag: within the leash, and in the flag's own region. */
  function defends(o: Observation, foe: ObservedPlayer): boolean {
    if (options.targets !== "defense") return true;
    const flag = o.flags.find((f) => f.team === o.teamId);
    if (!flag) return true;
    if (toFlag(flag, o.self) > DEFENDER_LEASH_PX || toFlag(flag, foe) > DEFENDER_LEASH_PX) return false;
    if (!o.nav) return true;
    const r = regionsOf(o.nav);
    return regionOf(r, foe) === regionOf(r, flag);
  }

  function chooseFoe(o: Observation): ObservedPlayer | null {
    const live = o.enemies.filter((e) => e.health > 0 && defends(o, e));
    const current = duel ? live.find((e) => e.id === duel!.foeId) : undefined;
    const inReach = live.filter((e) => distance(o.self, e) <= engageRange && visible(o, e)).sort((a, b) => distance(o.self, a) - distance(o.self, b));
    const nearest = inReach[0];
    if (current && visible(o, current) && distance(o.self, current) <= engageRange * KEEP_ENGAGED) {
      const d = distance(o.self, current);
      if (!nearest || (distance(o.self, nearest) >= 0.65 * d && nearest.health > current.health / 2)) return current;
    }
    if (!nearest) return null;
    const d0 = distance(o.self, nearest);
    const weakest = inReach.filter((e) => distance(o.self, e) <= 1.35 * d0 + 60).sort((a, b) => a.health - b.health)[0];
    return weakest.health <= 0.75 * nearest.health ? weakest : nearest;
  }

  function engage(o: Observation, foe: ObservedPlayer): Intent {
    if (!duel || duel.foeId !== foe.id) duel = { foeId: foe.id, side: random() < 0.5 ? 1 : -1, flipAtMs: o.nowMs };
    if (o.nowMs >= duel.flipAtMs) {
      duel.side = duel.side === 1 ? -1 : 1;
      duel.flipAtMs = o.nowMs + 300 + random() * 380;
    }
    const d = distance(o.self, foe);
    const weapon = o.weapon;
    const combatRange = options.combatRange ?? (weapon ? Math.max(80, weapon.effectiveRange * 0.8) : 300);
    let keys: Intent;
    if (o.nav && d > 2.6 * combatRange) {
      const step = followPath(follower, { width: o.nav.width, height: o.nav.height, tiles: o.nav.grid }, o.self, foe, o.nowMs);
      keys = step.unstick ? { backward: true, rotateRight: true } : moveToward(o, step.steerTo ?? foe);
    } else {
      const toFoe = directionTo(o.self.x, o.self.y, foe.x, foe.y);
      const across = (toFoe + 60 * duel.side + 240) % 240;
      keys = keysToward(o.self.direction, across);
      if (d > combatRange + 30) keys = { ...keys, ...keysToward(o.self.direction, toFoe) };
      else if (d < combatRange - 30) keys = { ...keys, forward: false, backward: true };
    }
    const wanted = directionTo(o.self.x, o.self.y, foe.x, foe.y);
    const aimErrorDeg = Math.abs(turnBetween(o.self.direction, wanted)) * 1.5;
    const reach = weapon ? 1.15 * weapon.effectiveRange + weapon.maxAoeRadius : 0;
    const fire = !!weapon && !o.noFire && d <= reach && aimErrorDeg < fireToleranceDeg(d, null);
    const spread = aim.exact ? 0 : (random() * 2 - 1) * aim.jitter * d;
    return {
      ...keys,
      aimWorldX: foe.x + spread,
      aimWorldY: foe.y - spread,
      fire,
      ...(fire && weapon ? { fireWeaponId: weapon.itemId } : {}),
      debug: `engage p${foe.id} d=${Math.round(d)}`,
    };
  }

  function travel(o: Observation): Intent {
    const targets = targetsFor(options.targets, o, zoneContext);
    if (targets.length === 0) return { debug: "no objective targets" };
    const target = targets[0];
    if (!o.nav) return { ...moveToward(o, target), aimWorldX: target.x, aimWorldY: target.y, debug: `direct (${Math.round(target.x)},${Math.round(target.y)})` };
    const g = zoneContext.graph;
    const step = g ? planWarps(g, o.self, target)?.actions[0] : undefined;
    if (step?.kind === "portal") {
      const portal = o.portals.find((p) => p.id === step.objectId);
      if (portal && Math.abs(portal.x - o.self.x) <= portal.halfWidth + PORTAL_REACH_PX && Math.abs(portal.y - o.self.y) <= portal.halfHeight + PORTAL_REACH_PX) {
        return { usePortal: portal.id, debug: `operate portal #${portal.id} → ${target.label}` };
      }
    }
    const goal = step ? step.at : target;
    const followed = followPath(follower, { width: o.nav.width, height: o.nav.height, tiles: o.nav.grid }, o.self, goal, o.nowMs);
    if (followed.unstick) return { backward: true, rotateRight: true, debug: followed.debug };
    const to = followed.steerTo ?? goal;
    return { ...moveToward(o, to), aimWorldX: to.x, aimWorldY: to.y, debug: `to ${target.label} ${followed.debug}` };
  }

  function separate(o: Observation, intent: Intent): Intent {
    if (intent.forward || intent.backward || intent.strafeLeft || intent.strafeRight) return intent;
    const close = o.allies.filter((a) => a.health > 0 && distance(o.self, a) < SEPARATION_PX);
    if (close.length === 0) return intent;
    const cx = close.reduce((s, a) => s + a.x, 0) / close.length;
    const cy = close.reduce((s, a) => s + a.y, 0) / close.length;
    const away = cx === o.self.x && cy === o.self.y ? random() * 240 : directionTo(cx, cy, o.self.x, o.self.y);
    return { ...intent, ...keysToward(o.self.direction, away) };
  }

  return {
    name,
    decide(o: Observation): Intent {
      zoneContext = updateBrainZone(zone, o, { useWarps: options.useWarps === true, mirror: options.mirror === true });
      if (!o.self.alive) {
        duel = null;
        return { spawn: true, debug: "dead — spawn" };
      }
      const foe = chooseFoe(o);
      const intent = foe ? engage(o, foe) : ((duel = null), travel(o));
      return separate(o, intent);
    },
  };
}
