// Procedural projectile looks and trails, as a list of drawing primitives for the renderer.

export interface ProjectileVisual {
  style: string; trailStyle: string; primaryColor: number; secondaryColor: number;
  coreRadius: number; glowRadius: number; glowIntensity: number; pulseSpeed: number; pulseAmount: number;
  trailLength: number; trailWidth: number; particleCount: number; additiveBlend: boolean;
}

export type Primitive =
  | { kind: "circle"; x: number; y: number; r: number; color: number; alpha: number }
  | { kind: "poly"; points: number[]; color: number; alpha: number }
  | { kind: "line"; x0: number; y0: number; x1: number; y1: number; width: number; color: number; alpha: number };

export const visualHash = (x: number) => {
  const v = Math.sin(x * 127.1 + x * 311.7) * 43758.5453;
  return v - Math.floor(v);
};

export function blendColour(a: number, b: number, t: number): number {
  const ch = (s: number) => Math.round(((a >> s) & 255) + (((b >> s) & 255) - ((a >> s) & 255)) * t);
  return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

export const pulseFactor = (v: ProjectileVisual, age: number) =>
  v.pulseSpeed > 0 && v.pulseAmount > 0 ? 1 + Math.sin(age * v.pulseSpeed * 0.1) * v.pulseAmount : 1;

/** Trail positions per live projectile id, oldest dropped first. */
export class TrailHistory {
  private trails = new Map<number, { x: number; y: number }[]>();
  push(id: number, x: number, y: number, length: number): { x: number; y: number }[] {
    let t = this.trails.get(id);
    if (!t) this.trails.set(id, (t = []));
    t.push({ x, y });
    const keep = Math.max(0, Math.floor(length));
    if (t.length > keep) t.splice(0, t.length - keep);
    return t;
  }
  /** Drops the trails of projectiles no longer alive. */
  retain(alive: ReadonlySet<number>) {
    for (const id of this.trails.keys()) if (!alive.has(id)) this.trails.delete(id);
  }
  get size() { return this.trails.size; }
}

const WHITE = 0xffffff;

function dart(x: number, y: number, h: number, ahead: number, behind: number, half: number): number[] {
  const c = Math.cos(h), s = Math.sin(h);
  return [x + c * ahead, y + s * ahead, x - s * half, y + c * half, x - c * behind, y - s * behind, x + s * half, y - c * half];
}

export function drawProjectileVisual(v: ProjectileVisual, x: number, y: number, heading: number, age: number, trail: readonly { x: number; y: number }[]): Primitive[] {
  const out: Primitive[] = [];
  const p = pulseFactor(v, age);
  const c = v.coreRadius * p, g = v.glowRadius * p, gi = v.glowIntensity;
  const P = v.primaryColor, S = v.secondaryColor;
  switch (v.style) {
    case "energy_orb":
      out.push({ kind: "circle", x, y, r: g, color: S, alpha: gi * 0.2 }, { kind: "circle", x, y, r: 0.65 * g, color: S, alpha: gi * 0.4 },
        { kind: "circle", x, y, r: c, color: P, alpha: 1 }, { kind: "circle", x, y, r: 0.4 * c, color: WHITE, alpha: 0.8 });
      break;
    case "missile": {
      out.push({ kind: "poly", points: dart(x, y, heading, 3 * c, 1.8 * c, 1.2 * c), color: P, alpha: 1 });
      out.push({ kind: "circle", x: x - Math.cos(heading) * 1.8 * c, y: y - Math.sin(heading) * 1.8 * c, r: 1.5 * c, color: S, alpha: gi * 0.6 });
      break;
    }
    case "magic_bolt":
      out.push({ kind: "circle", x, y, r: g, color: S, alpha: gi * 0.15 });
      for (let k = 0; k < 4; k++) {
        const a = age * 0.15 + (k * Math.PI) / 2;
        out.push({ kind: "circle", x: x + Math.cos(a) * 0.8 * g, y: y + Math.sin(a) * 0.8 * g, r: 0.35 * c, color: S, alpha: 0.7 });
      }
      out.push({ kind: "circle", x, y, r: c, color: P, alpha: 1 }, { kind: "circle", x, y, r: 0.3 * c, color: WHITE, alpha: 0.9 });
      break;
    case "plasma": {
      const pts: number[] = [];
      for (let k = 0; k < 8; k++) {
        const th = (k * Math.PI) / 4;
        const r = g * (0.7 + 0.3 * Math.sin(3 * th + age * 0.2));
        pts.push(x + Math.cos(th) * r, y + Math.sin(th) * r);
      }
      out.push({ kind: "poly", points: pts, color: S, alpha: gi * 0.3 });
      out.push({ kind: "circle", x, y, r: c * (0.8 + 0.2 * Math.sin(age * 0.3)), color: P, alpha: 1 }, { kind: "circle", x, y, r: 0.35 * c, color: WHITE, alpha: 0.7 });
      break;
    }
    case "frost_shard":
      out.push({ kind: "poly", points: dart(x, y, heading, 2.5 * c, c, 0.8 * c), color: P, alpha: 0.9 });
      out.push({ kind: "circle", x, y, r: 1.8 * c, color: S, alpha: gi * 0.2 });
      out.push({ kind: "line", x0: x + Math.cos(heading) * 2.5 * c, y0: y + Math.sin(heading) * 2.5 * c, x1: x, y1: y, width: 1, color: WHITE, alpha: 0.6 });
      break;
  }
  if (trail.length >= 2) drawTrail(v, trail, age, out);
  return out;
}

function drawTrail(v: ProjectileVisual, t: readonly { x: number; y: number }[], age: number, out: Primitive[]) {
  const n = t.length;
  const P = v.primaryColor, S = v.secondaryColor;
  switch (v.trailStyle) {
    case "glow_fade":
      for (let k = 0; k < n; k++) {
        const a = k / n, r = v.trailWidth * a * 0.5;
        if (r < 0.5) continue;
        out.push({ kind: "circle", x: t[k].x, y: t[k].y, r, color: blendColour(S, P, a), alpha: a * v.glowIntensity * 0.5 });
      }
      break;
    case "particle_stream":
      for (let i = 0; i < Math.min(v.particleCount, n); i++) {
        const h = visualHash(age * 73 + i * 137);
        const pt = t[Math.min(n - 1, Math.floor(h * n))];
        const h2 = visualHash(h * 1000 + i);
        out.push({
          kind: "circle", x: pt.x + (h2 * 2 - 1) * v.trailWidth, y: pt.y + (visualHash(h2 * 1000) * 2 - 1) * v.trailWidth,
          r: 0.5 + 1.5 * h, alpha: 0.3 + 0.5 * h2, color: h2 < 0.5 ? P : S,
        });
      }
      break;
    case "ribbon":
      for (let k = 1; k < n; k++) {
        const a = k / n, p0 = t[k - 1], p1 = t[k];
        const dx = p1.x - p0.x, dy = p1.y - p0.y, len = Math.hypot(dx, dy);
        if (len < 0.1) continue;
        const w = (v.trailWidth * a) / 2, nx = (-dy / len) * w, ny = (dx / len) * w;
        out.push({ kind: "poly", points: [p0.x + nx, p0.y + ny, p1.x + nx, p1.y + ny, p1.x - nx, p1.y - ny, p0.x - nx, p0.y - ny], color: blendColour(S, P, a), alpha: a * 0.6 });
      }
      break;
    case "spark_scatter":
      for (let i = 0; i < Math.min(v.particleCount, 20); i++) {
        const h = visualHash(age * 73 + i * 137);
        const pt = t[Math.min(n - 1, Math.floor(h * n))];
        const ang = visualHash(h * 977) * Math.PI * 2, d = visualHash(h * 313) * 3 * v.trailWidth, len = 1 + 3 * visualHash(h * 71);
        const sx = pt.x + Math.cos(ang) * d, sy = pt.y + Math.sin(ang) * d;
        out.push({ kind: "line", x0: sx, y0: sy, x1: sx + Math.cos(ang) * len, y1: sy + Math.sin(ang) * len, width: 1, color: P, alpha: 0.4 + 0.6 * h });
      }
      break;
  }
}
