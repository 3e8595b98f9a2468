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

