// Notices deaths in the kill feed: the player's own death hands its report to the card 1 s later;
// while spectating, every other death becomes a spectator report for the battle summary.
import type { DamageRecords, DeathReport } from "../stores/damageRecords";
import { DEATH_REPORT_DELAY_MS, damageTimeline } from "./deathReport";
import type { FeedEntry } from "./killFeed";

/** The victim index of the local player in the damage records. */
export const OWN_VICTIM_INDEX = -1;
/** A killer or victim that has no body of its own in the world. */
export const NO_BODY_INDEX = -2;

export interface DeathWatchEnv {
  ownName(): string;
  records: DamageRecords;
  schedule(fn: () => void, ms: number): void;
  show(report: DeathReport): void;
  /** Whether the local player only watches (their deaths' reports go to the battle summary). */
  spectating?(): boolean;
  /** A body's index by its name, or NO_BODY_INDEX. */
  bodyIndex?(name: string): number;
  addSpectatorReport?(report: DeathReport): void;
}

/** A report of a death with its damage timeline. */
export function reportOfDeath(records: DamageRecords, e: FeedEntry, victimIndex: number, killerIndex: number): DeathReport {
  const report = records.deathReport(
    { index: victimIndex, name: e.victim, team: victimIndex === OWN_VICTIM_INDEX ? "player" : (e.victimTeam ?? "enemy"), maxHealth: 0, maxEnergy: 0 },
    { index: killerIndex, name: e.killer, team: e.killerTeam },
    e.timestamp,
  );
  return { ...report, timeline: damageTimeline(records.records, victimIndex, e.timestamp, report.windowMs) };
}

/** Returns the check to run on the current feed; each entry is looked at once. */
export function createDeathWatch(env: DeathWatchEnv): (feed: readonly FeedEntry[]) => void {
  const seen = new WeakSet<FeedEntry>();
  let newest = -Infinity;
  const indexOf = (name: string) => env.bodyIndex?.(name) ?? NO_BODY_INDEX;
  return (feed) => {
    for (const e of feed) {
      if (seen.has(e)) continue;
      seen.add(e);
      if (e.timestamp < newest) continue;
      newest = e.timestamp;
      const own = env.ownName();
      if (own && e.victim.toLowerCase() === own.toLowerCase()) {
        const report = reportOfDeath(env.records, e, OWN_VICTIM_INDEX, indexOf(e.killer));
        env.schedule(() => env.show(report), DEATH_REPORT_DELAY_MS);
      } else if (env.spectating?.() && env.addSpectatorReport) {
        env.addSpectatorReport(reportOfDeath(env.records, e, indexOf(e.victim), indexOf(e.killer)));
      }
    }
  };
}
