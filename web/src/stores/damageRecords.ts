// Damage and healing records of the playground's fights, kept in one list for death reports.

export interface DamageRecord {
  targetIdx: number;
  sourceIdx: number;
  sourceName: string;
  sourceTeam: string;
  /** Negative for healing. */
  amount: number;
  isEnergy: boolean;
  damageType: number; // 0-5
  weaponName: string;
  timestamp: number;
}

export interface SourceSummary {
  sourceIdx: number;
  sourceName: string;
  sourceTeam: string;
  healthDamage: number;
  energyDamage: number;
  healing: number;
  perType: number[];
  weapons: Record<string, { damage: number; hits: number }>;
  hits: number;
}

export interface DeathReport {
  victim: { index: number; name: string; team: string; maxHealth: number; maxEnergy: number };
  killer: { index: number; name: string; team: string };
  time: number;
  windowMs: number;
  sources: SourceSummary[];
  totalTaken: number;
  totalHealed: number;
  /** Damage taken per 500 ms of the window, oldest first (when known). */
  timeline?: number[];
}

const KEEP_OVER = 2000;
const KEEP_MS = 20000;
const REPORT_WINDOW_MS = 10000;

export class DamageRecords {
  readonly records: DamageRecord[] = [];
  private subscribers = new Set<(r: DamageRecord) => void>();

  subscribe(fn: (r: DamageRecord) => void): () => void {
    this.subscribers.add(fn);
    return () => this.subscribers.delete(fn);
  }

  add(record: DamageRecord): void {
    for (const fn of this.subscribers) fn(record);
    this.records.push(record);
    if (this.records.length > KEEP_OVER) {
      const cutoff = record.timestamp - KEEP_MS;
      const keep = this.records.filter((r) => r.timestamp >= cutoff);
      this.records.splice(0, this.records.length, ...keep);
    }
  }

  deathReport(victim: DeathReport["victim"], killer: DeathReport["killer"], time: number): DeathReport {
    const bySource = new Map<number, SourceSummary>();
    let totalTaken = 0;
    let totalHealed = 0;
    for (const r of this.records) {
      if (r.targetIdx !== victim.index || r.timestamp < time - REPORT_WINDOW_MS || r.timestamp > time) continue;
      let s = bySource.get(r.sourceIdx);
      if (!s) {
        s = { sourceIdx: r.sourceIdx, sourceName: r.sourceName, sourceTeam: r.sourceTeam, healthDamage: 0, energyDamage: 0, healing: 0, perType: [0, 0, 0, 0, 0, 0], weapons: {}, hits: 0 };
        bySource.set(r.sourceIdx, s);
      }
      if (r.amount < 0) {
        s.healing += -r.amount;
        totalHealed += -r.amount;
        continue;
      }
      if (r.isEnergy) s.energyDamage += r.amount;
      else s.healthDamage += r.amount;
      totalTaken += r.amount;
      if (r.damageType >= 0 && r.damageType < 6) s.perType[r.damageType] += r.amount;
      const w = (s.weapons[r.weaponName] ??= { damage: 0, hits: 0 });
      w.damage += r.amount;
      w.hits++;
      s.hits++;
    }
    const sources = [...bySource.values()].sort((a, b) => b.healthDamage + b.energyDamage - (a.healthDamage + a.energyDamage));
    return { victim, killer, time, windowMs: REPORT_WINDOW_MS, sources, totalTaken, totalHealed };
  }
}
