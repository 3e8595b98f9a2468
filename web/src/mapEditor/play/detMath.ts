// exp and vector length from additions, multiplications, divisions and square roots only: those
// are correctly rounded in every script engine, while engines' own Math.exp and Math.hypot may
// differ in the last digit. Play mode steps with these so a scripted run hashes alike in Node and
// in the browser.

const LN2_HI = 0.6931471803691238;
const LN2_LO = 1.9082149292705877e-10;
const INV_LN2 = 1.4426950408889634;
const TERMS = 14;

/** e^x to about one unit in the last place. */
export function dexp(x: number): number {
  if (Number.isNaN(x)) return NaN;
  if (x > 709) return Infinity;
  if (x < -745) return 0;
  const k = Math.round(x * INV_LN2);
  const r = x - k * LN2_HI - k * LN2_LO;
  let sum = 1;
  let term = 1;
  for (let n = 1; n <= TERMS; n++) {
    term = (term * r) / n;
    sum += term;
  }
  // 2^k by repeated exact scaling.
  let scale = 1;
  let e = k;
  const step = e > 0 ? 2 : 0.5;
  e = Math.abs(e);
  while (e-- > 0) scale *= step;
  return sum * scale;
}

export function len(x: number, y: number): number {
  return Math.sqrt(x * x + y * y);
}
