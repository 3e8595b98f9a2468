// When a bot decides: its slot among the ten ticks of a decision period, and how much less often
// it decides when no real player is near.

/** The decision slot of a bot: |31-multiplier hash of its id| mod 10. */
export function decisionOffset(id: string): number {
  let h = 0;
  for (let i = 0; i < id.length; i++) h = (Math.imul(h, 31) + id.charCodeAt(i)) | 0;
  return Math.abs(h) % 10;
}

/** The level of detail from the nearest real player (an alias that is not the swarm prefix and digits). */
export function levelOfDetail(nearestRealPx: number | null, enemyWithin1200: boolean): number {
  let lod = nearestRealPx === null || nearestRealPx <= 2000 ? 1 : nearestRealPx <= 4000 ? 2 : 8;
  if (enemyWithin1200) lod = Math.min(lod, 2);
  return lod;
}


/** The level of detail among the players seen: the swarm's own bots (its alias prefix and digits) do not count as real players. */
export function swarmLevelOfDetail(seen: readonly { alias: string; x: number; y: number; team: number; health: number }[], alias: string, x: number, y: number, team: number): number {
  const prefix = alias.replace(/\d+$/, "").replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const swarm = new RegExp(`^${prefix}\\d+$`, "i");
  let nearest: number | null = null;
  let enemyClose = false;
  for (const p of seen) {
    const d = Math.hypot(p.x - x, p.y - y);
    if (!swarm.test(p.alias) && (nearest === null || d < nearest)) nearest = d;
    if (p.team !== team && team >= 0 && p.health > 0 && d <= 1200) enemyClose = true;
  }
  return levelOfDetail(nearest, enemyClose);
}
