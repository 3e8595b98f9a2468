// Matching the server's turrets and vehicles to the local ones.

export interface TurretRecord {
  type: number; x: number; y: number; z: number; health: number; alive: boolean; fireAngle: number; playerSide: boolean;
  netVehicleId: number; netTeamId: number; builtByMe: boolean; optimisticMakerAt: number; hideId: number;
}

export interface NetTurretNews { vehicleId: number; type: number; x: number; y: number; z: number; health: number; angle: number; team: number }

export type TurretOutcome = { kind: "matched" | "created"; turret: TurretRecord } | { kind: "queued" | "refused" };

export const COMPUTER_VEHICLE = 5;

/** Server angle (240 units a turn, 0 up) to radians. */
export const serverAngle = (v: number) => (v / 240) * 2 * Math.PI - Math.PI / 2;

/**
 * Applies one server turret: by server id, else by type within 32 px (dead ones first), else a
 * provisional one the player made within 3000 ms within 256 px; else a new turret on the map hide of
 * that type within 32 px (or a synthetic hide, id 0).
 */
export function spawnNetTurret(
  turrets: TurretRecord[], news: NetTurretNews, ctx: { now: number; myTeam: number; vehicleType: (type: number) => number | undefined; hideAt: (hideId: number, x: number, y: number, within: number) => number | null },
): TurretOutcome {
  const kind = ctx.vehicleType(news.type);
  if (kind === undefined) return { kind: "queued" };
  if (kind !== COMPUTER_VEHICLE) return { kind: "refused" };
  const near = (t: TurretRecord, r: number) => Math.hypot(t.x - news.x, t.y - news.y) <= r;
  let t = turrets.find((c) => c.netVehicleId === news.vehicleId);
  if (!t) {
    const byType = turrets.filter((c) => c.netVehicleId < 0 && c.type === news.type && near(c, 32));
    t = byType.find((c) => !c.alive) ?? byType[0];
  }
  if (!t) t = turrets.find((c) => c.netVehicleId < 0 && c.builtByMe && ctx.now - c.optimisticMakerAt <= 3000 && near(c, 256));
  const created = !t;
  if (!t) {
    t = { type: news.type, x: 0, y: 0, z: 0, health: 0, alive: false, fireAngle: 0, playerSide: false, netVehicleId: -1, netTeamId: -1,
      builtByMe: false, optimisticMakerAt: -Infinity, hideId: ctx.hideAt(-news.type, news.x, news.y, 32) ?? 0 };
    turrets.push(t);
  }
  t.netVehicleId = news.vehicleId;
  t.x = news.x;
  t.y = news.y;
  t.z = news.z;
  t.alive = t.alive ? news.health > 0 : news.health >= 0;
  t.health = news.health;
  t.fireAngle = serverAngle(news.angle);
  t.netTeamId = news.team;
  t.playerSide = news.team < 0 || news.team === ctx.myTeam;
  return { kind: created ? "created" : "matched", turret: t };
}

/** Re-evaluates every turret's side from its server team. */
export function reEvalTurretTeams(turrets: TurretRecord[], myTeam: number) {
  for (const t of turrets) t.playerSide = t.netTeamId < 0 || t.netTeamId === myTeam;
}

export interface ParkedVehicle {
  id: string; vehicleId: number; team: "player" | "enemy"; x: number; y: number; yaw: number; alive: boolean; occupied: boolean;
  serverVehicleId: number; unoccupiedAge: number;
}
export interface NetVehicleNews { id: number; type: number; x: number; y: number; yaw: number; owner: number }

/**
 * The server's vehicle list: parked vehicles matched by server id, else by type and nearest position,
 * take its state; free server vehicles of enterable types without a match become new parked vehicles.
 */
export function syncNetVehicles(parked: ParkedVehicle[], list: readonly NetVehicleNews[], enterable: (type: number) => boolean): void {
  const taken = new Set<ParkedVehicle>();
  const pending: NetVehicleNews[] = [];
  for (const v of list) {
    const p = parked.find((q) => q.serverVehicleId === v.id);
    if (p) { apply(p, v); taken.add(p); } else pending.push(v);
  }
  for (const v of pending) {
    let best: ParkedVehicle | null = null, bestD = Infinity;
    for (const q of parked) {
      if (taken.has(q) || q.vehicleId !== v.type || q.serverVehicleId >= 0) continue;
      const d = Math.hypot(q.x - v.x, q.y - v.y);
      if (d < bestD) { best = q; bestD = d; }
    }
    if (best) { apply(best, v); taken.add(best); continue; }
    if (v.owner > 0 || !enterable(v.type)) continue;
    const q: ParkedVehicle = { id: `net-vehicle-${v.id}`, vehicleId: v.type, team: "enemy", x: 0, y: 0, yaw: 0, alive: true, occupied: false, serverVehicleId: -1, unoccupiedAge: 0 };
    apply(q, v);
    parked.push(q);
  }
}

function apply(p: ParkedVehicle, v: NetVehicleNews) {
  p.serverVehicleId = v.id;
  if (Number.isFinite(v.x) && Number.isFinite(v.y)) { p.x = v.x; p.y = v.y; }
  if (Number.isFinite(v.yaw)) p.yaw = v.yaw;
  p.alive = v.owner <= 0;
  p.occupied = v.owner > 0;
}
