// Reconciling the maps' physics tables: one [low, high] pair per slot is voted for the sheet, and
// a map whose pair differs is moved to another slot of the same shape holding its pair, or to a
// free one. Slot 0 and slots 26 and up are each their own shape; 1..25 come in five shapes.

export const SLOT_COUNT = 32;
export const DEFAULT_PAIR: readonly [number, number] = [0, 1024];

export type Pair = [number, number];

export interface PhysicsSource {
  key: string;
  low: readonly number[];
  high: readonly number[];
  /** Tiles of the crop per physics slot. */
  usage: ReadonlyMap<number, number>;
}

export interface PhysicsPlan {
  /** The sheet's pair per slot (slots nobody uses hold the fallback table's pair). */
  table: Pair[];
  /** Per map key: old slot to new slot. */
  remaps: Map<string, Map<number, number>>;
  exclusive: string[];
  votes: string[];
  notes: string[];
  unresolved: string[];
}

export const slotShape = (s: number) => (s === 0 || s >= 26 ? `own${s}` : `shape${(s - 1) % 5}`);
const shapeNumber = (s: number) => (s === 0 || s >= 26 ? s : (s - 1) % 5);
const pairKey = (p: readonly number[]) => `${p[0]},${p[1]}`;

interface Candidate {
  pair: Pair;
  maps: string[];
  tiles: number;
}

function candidatesOf(sources: readonly PhysicsSource[], slot: number): Candidate[] {
  const byPair = new Map<string, Candidate>();
  for (const source of sources) {
    const tiles = source.usage.get(slot) ?? 0;
    if (tiles === 0) continue;
    const pair: Pair = [source.low[slot] ?? 0, source.high[slot] ?? 0];
    const known = byPair.get(pairKey(pair));
    if (known) {
      known.maps.push(source.key);
      known.tiles += tiles;
    } else byPair.set(pairKey(pair), { pair, maps: [source.key], tiles });
  }
  return [...byPair.values()];
}

const winner = (candidates: Candidate[]) =>
  candidates.reduce((best, c) => (c.maps.length > best.maps.length || (c.maps.length === best.maps.length && c.tiles > best.tiles) ? c : best));

/** Per slot, the pair most maps use (ties: most tiles); the default pair where no map uses it. */
export function canonicalPhysics(sources: readonly PhysicsSource[]): Pair[] {
  return Array.from({ length: SLOT_COUNT }, (_, slot) => {
    if (slot === 0) return [0, 0] as Pair;
    const candidates = candidatesOf(sources, slot);
    return candidates.length > 0 ? ([...winner(candidates).pair] as Pair) : ([...DEFAULT_PAIR] as Pair);
  });
}

export function planPhysics(sources: readonly PhysicsSource[], fallback: readonly Pair[]): PhysicsPlan {
  const table: Pair[] = Array.from({ length: SLOT_COUNT }, (_, s) => [...(fallback[s] ?? DEFAULT_PAIR)] as Pair);
  const plan: PhysicsPlan = { table, remaps: new Map(), exclusive: [], votes: [], notes: [], unresolved: [] };
  const used = new Set<number>([0]);
  for (let slot = 1; slot < SLOT_COUNT; slot++) {
    const candidates = candidatesOf(sources, slot);
    if (candidates.length === 0) continue;
    used.add(slot);
    const chosen = winner(candidates);
    table[slot] = [...chosen.pair];
    const mapCount = candidates.reduce((n, c) => n + c.maps.length, 0);
    if (candidates.length > 1) {
      const pairs = candidates.map((c) => `[${c.pair[0]},${c.pair[1]}]=${c.maps.join("/")}`).join("  ");
      plan.votes.push(`slot ${slot}: ${pairs}  -> chose [${chosen.pair[0]},${chosen.pair[1]}]`);
    } else if (mapCount === 1) {
      plan.exclusive.push(`slot ${slot}=[${chosen.pair[0]},${chosen.pair[1]}] (only ${chosen.maps[0]})`);
    }
  }

  for (const source of sources) {
    const remap = new Map<number, number>();
    for (let slot = 1; slot < SLOT_COUNT; slot++) {
      const tiles = source.usage.get(slot) ?? 0;
      if (tiles === 0) continue;
      const pair: Pair = [source.low[slot] ?? 0, source.high[slot] ?? 0];
      if (pairKey(table[slot]) === pairKey(pair)) continue;
      const sameShape = (t: number) => t !== slot && slotShape(t) === slotShape(slot);
      let target = -1;
      for (let t = 1; t < SLOT_COUNT && target < 0; t++) if (sameShape(t) && pairKey(table[t]) === pairKey(pair)) target = t;
      if (target >= 0) used.add(target);
      for (let t = 1; t < SLOT_COUNT && target < 0; t++) {
        if (sameShape(t) && !used.has(t)) {
          target = t;
          used.add(t);
          table[t] = [...pair];
        }
      }
      if (target < 0) {
        plan.unresolved.push(`${source.key} slot ${slot} (${tiles} tiles) wants [${pair[0]},${pair[1]}], sheet has [${table[slot][0]},${table[slot][1]}] — no same-shape spare`);
        continue;
      }
      remap.set(slot, target);
      plan.notes.push(`${source.key}: slot ${slot} -> ${target} [${pair[0]},${pair[1]}] (${tiles} tiles, shape ${shapeNumber(slot)})`);
    }
    plan.remaps.set(source.key, remap);
  }
  return plan;
}

/** The log lines of a plan, with the build's prefixes. */
export function physicsLogLines(plan: PhysicsPlan): string[] {
  return [
    ...plan.exclusive.map((l) => `  phys exclusive: ${l}`),
    ...plan.votes.map((l) => `  phys vote: ${l}`),
    ...plan.notes.map((l) => `  phys remap: ${l}`),
    ...plan.unresolved.map((l) => `  phys UNRESOLVED: ${l}`),
  ];
}
