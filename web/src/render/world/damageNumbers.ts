// Floating damage and healing numbers over actors.
export const DAMAGE_NUMBER_LIFE_MS = 2400;

export const DAMAGE_TYPE_COLOURS: Record<string, string> = {
  kinetic: "#fbbf24", explosive: "#fb7185", electronic: "#fde047", psionic: "#c084fc", bypass: "#fb923c", energy: "#34d399",
};
export const HEAL_COLOUR = "#4ade80";

/** Rise in px (upwards) at an age: 24 × (f − 1.8 f²), f = min(1, age / 700). */
export function damageRise(ageMs: number): number {
  const f = Math.min(1, Math.max(0, ageMs) / 700);
  return 24 * (f - 1.8 * f * f);
}

/** Opaque until 72 % of the life, then a linear fade to 0 at the end. */
export function damageAlpha(ageMs: number): number {
  const t = ageMs / DAMAGE_NUMBER_LIFE_MS;
  if (!(t >= 0)) return 1;
  if (t >= 1) return 0;
  return t <= 0.72 ? 1 : 1 - (t - 0.72) / 0.28;
}

export interface DamageLabel { text: string; colour: string; scale: number }

/** The (at most two) labels of one damage record: damage by type, and healing. */
export function damageLabels(perType: Readonly<Record<string, number>>, healed: number, killed: boolean, maxDamage: number): DamageLabel[] {
  const labels: DamageLabel[] = [];
  const entries = Object.entries(perType).filter(([, v]) => v > 0 && Number.isFinite(v));
  if (entries.length) {
    const total = entries.reduce((s, [, v]) => s + v, 0);
    entries.sort((a, b) => b[1] - a[1]);
    const dots = "·".repeat(Math.min(3, entries.length - 1));
    const frac = maxDamage > 0 ? Math.min(1, total / (maxDamage * 0.5)) : 0;
    labels.push({
      text: `${Math.round(total)}${dots}${killed ? "+" : ""}`,
      colour: DAMAGE_TYPE_COLOURS[entries[0][0]] ?? DAMAGE_TYPE_COLOURS.kinetic,
      scale: 1 + 0.5 * frac,
    });
  }
  if (healed > 0 && Number.isFinite(healed)) labels.push({ text: `+${Math.round(healed)}`, colour: HEAL_COLOUR, scale: 1 });
  return labels;
}
