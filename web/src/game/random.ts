// The seeded generator shared by the bots and the offline game: Mulberry32, bit for bit.

/** A source of numbers in [0, 1). */
export type RandomSource = () => number;

/** Initial state (seed × 2654435761) XOR (offset + 1), as 32 bits. */
export function mulberry32State(seed: number, offset = 0): number {
  return (Math.imul(seed >>> 0, 2654435761) ^ ((offset + 1) >>> 0)) >>> 0;
}

/** Each draw adds 1831565813 to the 32-bit state and returns a value in [0, 1). */
export function mulberry32(seed: number, offset = 0): RandomSource {
  let state = mulberry32State(seed, offset);
  return () => {
    state = (state + 1831565813) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Fisher-Yates shuffle in place, from the last position down. */
export function shuffleInPlace<T>(items: T[], random: RandomSource): T[] {
  for (let i = items.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [items[i], items[j]] = [items[j], items[i]];
  }
  return items;
}
