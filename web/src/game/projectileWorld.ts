// The projectile world's update: catch-up in 10 ms ticks, removal by swapping, animations and the
// pool limits with their rate-limited warnings.
import type { ProjectileDef } from "./projectileDef";
import {
  MAX_CATCH_UP_MS,
  MAX_EXPLOSIONS,
  MAX_FLASHES,
  MAX_PROJECTILES,
  TICK_MS,
  frameTime,
  stepProjectile,
  trailLifeTicks,
  type Anim,
  type HomingTarget,
  type ProjectileWorld,
} from "./projectiles";
import type { SimLevel } from "./terrain";

const WARN_EVERY_MS = 5000;
let serialScratch = new Float64Array(0);

export interface WorldUpdate {
  defs: ReadonlyMap<number, ProjectileDef>;
  defaultDef: ProjectileDef | null;
  level: SimLevel | null;
  targets: readonly HomingTarget[] | null;
  onTick: (() => void) | null;
}

function defOf(u: WorldUpdate, itemId: number): ProjectileDef | null {
  return u.defs.get(itemId) ?? u.defaultDef;
}

/** Advances the world by `elapsedMs` × `speed`, in whole ticks; returns the ticks run. */
export function updateProjectileWorld(world: ProjectileWorld, elapsedMs: number, speed: number, u: WorldUpdate): number {
  world.events.length = 0;
  for (let i = 0; i < world.pendingExternalEvents.length; i++) world.events.push(world.pendingExternalEvents[i]);
  world.pendingExternalEvents.length = 0;
  const add = elapsedMs * speed;
  if (Number.isFinite(add) && add > 0) world.accumulator = Math.min(MAX_CATCH_UP_MS, world.accumulator + add);

  const list = world.projectiles;
  for (let i = 0; i < list.length; i++) {
    list[i].framePrevX = list[i].x;
    list[i].framePrevY = list[i].y;
  }
  let ticks = 0;
  while (world.accumulator >= TICK_MS) {
    world.accumulator -= TICK_MS;
    ticks++;
    for (let i = 0; i < list.length; ) {
      const p = list[i];
      const def = defOf(u, p.itemId);
      const alive = def !== null && stepProjectile(world, p, def, trailLifeTicks(def.trailGraphic), u.level, u.targets);
      if (alive) {
        i++;
      } else {
        p.alive = false;
        list[i] = list[list.length - 1];
        list.pop();
        world.free.push(p);
      }
    }
    if (u.onTick !== null) u.onTick();
    advanceAnimations(world, u);
  }
  trimOldest(world, world.explosions, MAX_EXPLOSIONS);
  trimOldest(world, world.fireFlashes, MAX_FLASHES);
  evictOldestProjectiles(world);
  return ticks;
}

function trimOldest(world: ProjectileWorld, list: Anim[], cap: number): void {
  const extra = list.length - cap;
  if (extra <= 0) return;
  for (let i = 0; i < extra; i++) world.freeAnims.push(list[i]);
  list.copyWithin(0, extra);
  list.length = cap;
}

function evictOldestProjectiles(world: ProjectileWorld): void {
  const list = world.projectiles;
  const count = list.length - MAX_PROJECTILES;
  if (count <= 0) return;
  if (serialScratch.length < list.length) serialScratch = new Float64Array(list.length * 2);
  const view = serialScratch.subarray(0, list.length);
  for (let i = 0; i < list.length; i++) view[i] = list[i].serial;
  view.sort();
  const threshold = view[count - 1];
  for (let i = 0; i < list.length; ) {
    if (list[i].serial <= threshold) {
      const p = list[i];
      p.alive = false;
      list[i] = list[list.length - 1];
      list.pop();
      world.free.push(p);
    } else {
      i++;
    }
  }
  world.evictedTotal += count;
  const now = world.clock();
  if (now - world.lastEvictWarn >= WARN_EVERY_MS) {
    world.lastEvictWarn = now;
    console.warn(`[POOL] projectile cap ${MAX_PROJECTILES} hit — evicted ${count} live oldest (total: ${world.evictedTotal})`);
  }
}

// Advances one list of one-shot animations; those past their last frame (or age) are recycled.
function advanceList(world: ProjectileWorld, list: Anim[], u: WorldUpdate, kind: 0 | 1 | 2, move: boolean): void {
  let w = 0;
  for (let i = 0; i < list.length; i++) {
    const a = list[i];
    if (move) {
      a.x += a.vx;
      a.y += a.vy;
    }
    const def = defOf(u, a.itemId);
    const g = def === null ? null : kind === 0 ? def.fireGraphic : kind === 1 ? def.explosionGraphic : def.trailGraphic;
    const ft = frameTime(g, kind === 0 ? 40 : kind === 1 ? 60 : 80);
    a.timer += TICK_MS;
    a.age++;
    while (a.timer >= ft) {
      a.timer -= ft;
      a.frame++;
    }
    const frames = g?.frames ?? 1;
    const done = kind === 2 ? a.age >= a.maxAge : a.frame >= frames;
    if (done) world.freeAnims.push(a);
    else list[w++] = a;
  }
  list.length = w;
}

function advanceAnimations(world: ProjectileWorld, u: WorldUpdate): void {
  advanceList(world, world.fireFlashes, u, 0, true);
  advanceList(world, world.explosions, u, 1, true);
  advanceList(world, world.trails, u, 2, false);
  const list = world.projectiles;
  for (let i = 0; i < list.length; i++) {
    const p = list[i];
    const def = defOf(u, p.itemId);
    const g = def?.projectileGraphic ?? null;
    p.frameTimer += TICK_MS;
    const ft = frameTime(g, 80);
    while (p.frameTimer >= ft) {
      p.frameTimer -= ft;
      p.frameIndex = (p.frameIndex + 1) % Math.max(1, g?.frames ?? 1);
    }
  }
}
