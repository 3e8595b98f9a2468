// The training range's damage meter: every damage event from the player to a bot and from a bot
// to the player, with totals, per weapon hits and damage, a rolling DPS over the last 4000 ms and
// a session DPS once the hits span more than 500 ms.

export const ROLLING_WINDOW_MS = 4000;
export const SESSION_MIN_SPAN_MS = 500;
export const UNKNOWN_WEAPON = "(unknown)";

export interface RangeHit {
  at: number;
  weapon: string | null;
  hp: number;
  energy: number;
  /** Damage by type: kinetic, explosive, electronic, psionic, bypass, energy. */
  perType?: readonly number[];
}

export interface WeaponLine {
  weapon: string;
  hits: number;
  shots: number;
  damage: number;
  perType: number[];
  firstAt: number | null;
  lastAt: number | null;
}

export interface DamageSide {
  hp: number;
  energy: number;
  firstAt: number | null;
  lastAt: number | null;
  recent: { at: number; damage: number }[];
}

export interface RangeMeter {
  outgoing: DamageSide;
  incoming: DamageSide;
  weapons: Map<string, WeaponLine>;
  shots: number;
  /** The time and weapon of the last outgoing damage event, to tell hits apart. */
  lastHit: { at: number; weapon: string } | null;
}

const side = (): DamageSide => ({ hp: 0, energy: 0, firstAt: null, lastAt: null, recent: [] });
export const createRangeMeter = (): RangeMeter => ({ outgoing: side(), incoming: side(), weapons: new Map(), shots: 0, lastHit: null });

function addTo(s: DamageSide, hit: RangeHit): void {
  s.hp += hit.hp;
  s.energy += hit.energy;
  s.firstAt ??= hit.at;
  s.lastAt = hit.at;
  s.recent.push({ at: hit.at, damage: hit.hp + hit.energy });
  while (s.recent.length && s.recent[0].at <= hit.at - ROLLING_WINDOW_MS) s.recent.shift();
}

function weaponLine(m: RangeMeter, weapon: string): WeaponLine {
  let line = m.weapons.get(weapon);
  if (!line) m.weapons.set(weapon, (line = { weapon, hits: 0, shots: 0, damage: 0, perType: [0, 0, 0, 0, 0, 0], firstAt: null, lastAt: null }));
  return line;
}

/** Damage the player dealt to a bot. Events at one time from one weapon (splash, several types) are one hit. */
export function meterOutgoing(m: RangeMeter, hit: RangeHit): void {
  const weapon = hit.weapon?.trim() || UNKNOWN_WEAPON;
  addTo(m.outgoing, hit);
  const line = weaponLine(m, weapon);
  if (!m.lastHit || m.lastHit.at !== hit.at || m.lastHit.weapon !== weapon) line.hits++;
  m.lastHit = { at: hit.at, weapon };
  line.damage += hit.hp + hit.energy;
  hit.perType?.forEach((v, i) => (line.perType[i] = (line.perType[i] ?? 0) + v));
  line.firstAt ??= hit.at;
  line.lastAt = hit.at;
}

export function meterIncoming(m: RangeMeter, hit: RangeHit): void {
  addTo(m.incoming, hit);
}

export function meterShotFired(m: RangeMeter, weapon: string | null): void {
  m.shots++;
  weaponLine(m, weapon?.trim() || UNKNOWN_WEAPON).shots++;
}

/** Damage per second over the last 4000 ms before `now`. */
export function rollingDps(s: DamageSide, now: number): number {
  const total = s.recent.filter((r) => r.at > now - ROLLING_WINDOW_MS && r.at <= now).reduce((sum, r) => sum + r.damage, 0);
  return total / (ROLLING_WINDOW_MS / 1000);
}

/** Total damage over the span from the first to the last hit, once that span exceeds 500 ms. */
export function sessionDps(s: DamageSide): number | null {
  if (s.firstAt === null || s.lastAt === null) return null;
  const span = s.lastAt - s.firstAt;
  return span > SESSION_MIN_SPAN_MS ? (s.hp + s.energy) / (span / 1000) : null;
}

export function weaponDps(line: WeaponLine): number | null {
  if (line.firstAt === null || line.lastAt === null) return null;
  const span = line.lastAt - line.firstAt;
  return span > SESSION_MIN_SPAN_MS ? line.damage / (span / 1000) : null;
}
