// Notices the player's own deaths in the kill feed and hands their report to the card 1 s later.
import type { DamageRecords, DeathReport } from "../stores/damageRecords";
import { DEATH_REPORT_DELAY_MS } from "./deathReport";
import type { FeedEntry } from "./killFeed";

export interface DeathWatchEnv {
  ownName(): string;
  records: DamageRecords;
  schedule(fn: () => void, ms: number): void;
  show(report: DeathReport): void;
}

/** Returns the check to run on the current feed; each entry is looked at once. */
export function createDeathWatch(env: DeathWatchEnv): (feed: readonly FeedEntry[]) => void {
  const seen = new WeakSet<FeedEntry>();
  let newest = -Infinity;
  return (feed) => {
    for (const e of feed) {
      if (seen.has(e)) continue;
      seen.add(e);
      if (e.timestamp < newest) continue;
      newest = e.timestamp;
      const own = env.ownName();
      if (!own || e.victim.toLowerCase() !== own.toLowerCase()) continue;
      const report = env.records.deathReport(
        { index: -1, name: e.victim, team: "player", maxHealth: 0, maxEnergy: 0 },
        { index: -2, name: e.killer, team: e.killerTeam },
        e.timestamp,
      );
      env.schedule(() => env.show(report), DEATH_REPORT_DELAY_MS);
    }
  };
}
