// Sine, cosine and arc tangent built from additions, multiplications, divisions and square roots
// only. Those operations are correctly rounded everywhere, so these functions give the same bits
// in every script engine, while the engines' own Math.sin, Math.cos and Math.atan2 may differ in
// the last digit. The bots' movement and the firing of projectiles use them so a seeded fight plays
// out identically in Node and in the browser.

const HALF_PI = Math.PI / 2;
// π/2 split in two parts for the range reduction: the first has zero low bits, so k × PIO2_HI is exact.
const PIO2_HI = 1.5707963267341256;
const PIO2_LO = 6.077100506506192e-11;

// Taylor coefficients (−1)^n / (2n+1)! and (−1)^n / (2n)!, enough for |r| ≤ π/4.
const SIN_TERMS = [-1 / 6, 1 / 120, -1 / 5040, 1 / 362880, -1 / 39916800, 1 / 6227020800, -1 / 1307674368000, 1 / 355687428096000];
const COS_TERMS = [-1 / 2, 1 / 24, -1 / 720, 1 / 40320, -1 / 3628800, 1 / 479001600, -1 / 87178291200, 1 / 20922789888000, -1 / 6402373705728000];

function sinKernel(r: number): number {
  const r2 = r * r;
  let p = 0;
  for (let i = SIN_TERMS.length - 1; i >= 0; i--) p = (p + SIN_TERMS[i]) * r2;
  return r + r * p;
}

function cosKernel(r: number): number {
  const r2 = r * r;
  let p = 0;
  for (let i = COS_TERMS.length - 1; i >= 0; i--) p = (p + COS_TERMS[i]) * r2;
  return 1 + p;
}

/** The quarter turn count and the remainder in [−π/4, π/4]. */
function reduce(x: number): { quadrant: number; r: number } {
  const k = Math.round(x / HALF_PI);
  const r = x - k * PIO2_HI - k * PIO2_LO;
  return { quadrant: ((k % 4) + 4) % 4, r };
}

export function dsin(x: number): number {
  if (!Number.isFinite(x)) return NaN;
  if (x === 0) return x;
  const { quadrant, r } = reduce(x);
  switch (quadrant) {
    case 0:
      return sinKernel(r);
    case 1:
      return cosKernel(r);
    case 2:
      return -sinKernel(r);
    default:
      return -cosKernel(r);
  }
}

export function dcos(x: number): number {
  if (!Number.isFinite(x)) return NaN;
  const { quadrant, r } = reduce(x);
  switch (quadrant) {
    case 0:
      return cosKernel(r);
    case 1:
      return -sinKernel(r);
    case 2:
      return -cosKernel(r);
    default:
      return sinKernel(r);
  }
}

const TAN_PI_8 = 0.41421356237309503;
const QUARTER_PI = Math.PI / 4;
const ATAN_TERMS = 14;

/** atan of t in [0, 1]. */
function atanUnit(t: number): number {
  let base = 0;
  let u = t;
  if (u > TAN_PI_8) {
    base = QUARTER_PI;
    u = (u - 1) / (u + 1);
  }
  // Halve the angle once more: atan(u) = 2 atan(u / (1 + √(1 + u²))), leaving |u| ≤ 0.2.
  const h = u / (1 + Math.sqrt(1 + u * u));
  const h2 = h * h;
  let p = 0;
  for (let n = ATAN_TERMS; n >= 1; n--) p = ((n % 2 === 0 ? 1 : -1) / (2 * n + 1) + p) * h2;
  return base + 2 * (h + h * p);
}

export function datan2(y: number, x: number): number {
  if (Number.isNaN(x) || Number.isNaN(y)) return NaN;
  if (y === 0 && x === 0) return Object.is(x, -0) ? (Object.is(y, -0) ? -Math.PI : Math.PI) : y;
  const ax = Math.abs(x);
  const ay = Math.abs(y);
  let a: number;
  if (ax === Infinity || ay === Infinity) a = ax === ay ? QUARTER_PI : ay === Infinity ? HALF_PI : 0;
  else a = ay <= ax ? atanUnit(ay / ax) : HALF_PI - atanUnit(ax / ay);
  if (x < 0 || Object.is(x, -0)) a = Math.PI - a;
  return y < 0 || Object.is(y, -0) ? -a : a;
}
