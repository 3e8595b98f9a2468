// Pushes a vehicle's circle out of the wall tiles around it: blocks, triangles, one-way walls,
// passability overrides and terrains the vehicle cannot cross. Allocates nothing.
import type { PhysicsBody } from "./physicsBody";
import { TILE_PX, inBounds, oneWayPasses, terrainAt, triangleContains, wallShape, type VehicleMap } from "./terrain";

// Triangle corners per shape, tile-local in units of the tile size (x, y pairs).
const TRI: readonly (readonly number[])[] = [
  [],
  [0, 0, 1, 0, 0, 1],
  [0, 0, 1, 0, 1, 1],
  [0, 1, 1, 1, 0, 0],
  [1, 0, 1, 1, 0, 1],
];
const DIAG_NX = [0, 0.7071, -0.7071, 0.7071, -0.7071];
const DIAG_NY = [0, 0.7071, 0.7071, -0.7071, -0.7071];

// Scratch for the closest point, so the collision allocates nothing.
let cpx = 0;
let cpy = 0;

function closestOnSegment(px: number, py: number, ax: number, ay: number, bx: number, by: number): number {
  const ex = bx - ax;
  const ey = by - ay;
  const len2 = ex * ex + ey * ey;
  let t = len2 > 0 ? ((px - ax) * ex + (py - ay) * ey) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const qx = ax + ex * t;
  const qy = ay + ey * t;
  return (px - qx) * (px - qx) + (py - qy) * (py - qy);
}

function closestOnTriangle(shape: number, ox: number, oy: number, px: number, py: number): void {
  const c = TRI[shape];
  let best = Infinity;
  for (let e = 0; e < 3; e++) {
    const ax = ox + c[e * 2] * TILE_PX;
    const ay = oy + c[e * 2 + 1] * TILE_PX;
    const f = (e + 1) % 3;
    const bx = ox + c[f * 2] * TILE_PX;
    const by = oy + c[f * 2 + 1] * TILE_PX;
    const d = closestOnSegment(px, py, ax, ay, bx, by);
    if (d < best) {
      best = d;
      const ex = bx - ax;
      const ey = by - ay;
      const len2 = ex * ex + ey * ey;
      let t = len2 > 0 ? ((px - ax) * ex + (py - ay) * ey) / len2 : 0;
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      cpx = ax + ex * t;
      cpy = ay + ey * t;
    }
  }
}

/** Pushes a body (x, y floats; ivx, ivy squashed integers) out of the walls around it. */
export function wallCollision(body: PhysicsBody, map: VehicleMap): boolean {
  const r = map.radius;
  if (!(r > 0) || (map.lowZ === -1 && map.highZ === -1)) return false;
  const level = map.level;
  let bounced = false;
  for (let pass = 0; pass < 4; pass++) {
    let contact = false;
    const tx0 = Math.floor((body.x - r) / TILE_PX);
    const tx1 = Math.floor((body.x + r) / TILE_PX);
    const ty0 = Math.floor((body.y - r) / TILE_PX);
    const ty1 = Math.floor((body.y + r) / TILE_PX);
    for (let ty = ty0; ty <= ty1; ty++) {
      for (let tx = tx0; tx <= tx1; tx++) {
        if (!inBounds(level, tx, ty)) continue;
        const i = ty * level.width + tx;
        let v = map.collision[i];
        if (v !== 0 && (map.highZ < level.physicsLow[v] || map.lowZ > level.physicsHigh[v])) v = 0;
        let shape = v === 0 ? -1 : v >= 26 && v <= 29 ? 0 : wallShape(v) >= 0 ? wallShape(v) : 0;
        if (shape < 0 && level.passability !== null && level.passability[i] !== 0) shape = 0;
        if (shape < 0) {
          const terrain = terrainAt(level, i);
          if (terrain >= 0 && map.terrainImpassable[terrain]) shape = 0;
        }
        if (shape < 0) continue;
        if (v >= 26 && v <= 29 && oneWayPasses(v, body.ivx, body.ivy)) continue;
        const ox = tx * TILE_PX;
        const oy = ty * TILE_PX;
        let inside: boolean;
        if (shape === 0) {
          cpx = body.x < ox ? ox : body.x > ox + TILE_PX ? ox + TILE_PX : body.x;
          cpy = body.y < oy ? oy : body.y > oy + TILE_PX ? oy + TILE_PX : body.y;
          inside = false;
        } else {
          closestOnTriangle(shape, ox, oy, body.x, body.y);
          const lx = body.x - ox;
          const ly = body.y - oy;
          inside = lx >= 0 && ly >= 0 && lx <= TILE_PX && ly <= TILE_PX && triangleContains(shape, lx, ly, TILE_PX);
        }
        const dx = cpx - body.x;
        const dy = cpy - body.y;
        const dist = Math.sqrt(dx * dx + dy * dy);
        let nx: number;
        let ny: number;
        let depth: number;
        if (inside) {
          if (dist < 0.0001) {
            nx = DIAG_NX[shape];
            ny = DIAG_NY[shape];
          } else {
            nx = dx / dist;
            ny = dy / dist;
          }
          depth = r + dist;
        } else {
          if (dist >= r || dist < 0.0001) continue;
          nx = -dx / dist;
          ny = -dy / dist;
          depth = r - dist;
        }
        body.x += nx * depth;
        body.y += ny * depth;
        contact = true;
        if (body.ivx * nx + body.ivy * ny < 0) {
          if (shape === 1 || shape === 4) {
            const t = body.ivx;
            body.ivx = -body.ivy;
            body.ivy = -t;
          } else if (shape === 2 || shape === 3) {
            const t = body.ivx;
            body.ivx = body.ivy;
            body.ivy = t;
          } else if (Math.abs(nx) > Math.abs(ny)) {
            body.ivx = -body.ivx;
          } else {
            body.ivy = -body.ivy;
          }
          bounced = true;
        }
      }
    }
    if (!contact) break;
  }
  if (bounced && map.bouncePercent < 1000) {
    body.ivx = Math.trunc((body.ivx * map.bouncePercent) / 1000);
    body.ivy = Math.trunc((body.ivy * map.bouncePercent) / 1000);
  }
  body.bounced = body.bounced || bounced;
  return bounced;
}

