// The places a brain may head for, by the kind of targets its preset gives it.
import type { Observation } from "../brainSeam";
import { huntTargets } from "./huntTargets";
import { defenseTargets, deliveryTargets, type Target, type ZoneContext } from "./zoneTargets";

export type { Target } from "./zoneTargets";
export type TargetKind = "objective" | "hunt" | "offense" | "defense";

const freeEnemyFlags = (flags: Observation["flags"], team: number) => flags.filter((f) => f.team !== team && f.carrierId === 0);

const NO_ZONE: ZoneContext = { analysis: null, graph: null, spawnPoint: null, mirror: false };

export function targetsFor(kind: TargetKind, o: Observation, zone: ZoneContext = NO_ZONE): Target[] {
  const hunt = () =>
    huntTargets(o.self, o.enemies, o.nowMs, o.nav ? { width: o.nav.width * 16, height: o.nav.height * 16 } : null).map((t) => ({ x: t.x, y: t.y, label: `p${t.enemyId}` }));
  if (o.carriedFlagId !== 0 && (kind === "offense" || kind === "defense")) return deliveryTargets(o, zone);
  switch (kind) {
    case "hunt":
      return hunt();
    case "objective": {
      const enemies = hunt();
      if (enemies.length > 0) return enemies;
      if (o.portals.length > 0) return o.portals.map((p) => ({ x: p.x, y: p.y, label: `portal#${p.id}` }));
      return o.warps.map((w) => ({ x: w.x, y: w.y, label: `warp#${w.id}` }));
    }
    case "offense": {
      for (const flags of [o.lioFlags, o.flags]) {
        const free = freeEnemyFlags(flags, o.teamId);
        if (free.length > 0) return free.map((f) => ({ x: f.x, y: f.y, label: `flag#${f.id}` }));
      }
      return o.flags.some((f) => f.team === o.teamId) ? defenseTargets(o, zone) : [];
    }
    case "defense":
      return defenseTargets(o, zone);
  }
}
