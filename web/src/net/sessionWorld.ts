// What client events change of the world around the players: vehicles and turrets, ground
// items and their uses, flags and crowns, a game reset and banners sent to the player.
// Functions over the session; the canvas gets each change through its named operations.
import type { ClientEvent, FlagRecord, VehicleRecord } from "./clientEvents";
import type { SessionRecord } from "./sessionRecord";
import type { RadarFlag } from "./sessionModel";

const SPECTATOR_DEF_TYPE = 4;

export function isSpectatorVehicle(s: SessionRecord, record: VehicleRecord): boolean {
  return record.vehicle_type === "Spectator" || s.env.vehicleDefType?.(record.type_id) === SPECTATOR_DEF_TYPE;
}

/** Takes a player out of play as a spectator: no body, no parked vehicle in their name. */
export function spectateOut(s: SessionRecord, id: number): void {
  const p = s.roster.get(id);
  if (!p) return;
  p.isSpectating = true;
  p.specByVehicle = true;
  if (id === s.ownId || !s.bodies.has(id)) return;
  s.canvasOp("removeNetPlayer")?.(id);
  s.bodies.delete(id);
  s.occupied.delete(id);
}

export function onVehiclesUpdate(s: SessionRecord, e: Extract<ClientEvent, { type: "VehiclesUpdate" }>): void {
  for (const v of e.vehicles) {
    const before = s.vehicleTypes.get(v.vehicle_id);
    s.vehicleTypes.set(v.vehicle_id, v.type_id);
    const bot = s.roster.get(v.vehicle_id);
    if (bot?.isBot && before !== undefined && before !== v.type_id) s.canvasOp("changeNetPlayerVehicle")?.(v.vehicle_id, v.type_id);
  }
  for (const v of e.vehicles) {
    if (v.vehicle_type === "Spectator" && v.owner_id > 0 && v.owner_id !== s.ownId) {
      if (s.roster.has(v.owner_id)) spectateOut(s, v.owner_id);
      else s.preAnnounced.add(v.owner_id);
    }
    if (s.ownId !== null && v.vehicle_id === s.ownId) s.ownBase = v.vehicle_id;
  }
  const spawnTurret = s.canvasOp("spawnNetTurret");
  for (const v of e.vehicles) {
    if (v.vehicle_type !== "Computer" || v.pos_x === undefined || v.pos_y === undefined) continue;
    if (!spawnTurret) {
      s.waitingTurrets.set(v.vehicle_id, v);
      continue;
    }
    spawnTurret(v.vehicle_id, v.type_id, v.pos_x, v.pos_y, v.team_id ?? 0, v.health ?? 0, v.yaw ? v.yaw : null, 0);
    s.waitingTurrets.delete(v.vehicle_id);
  }
  const parked = e.vehicles
    .filter(
      (v) =>
        (v.vehicle_type === "Car" || v.vehicle_type === "Dependent") &&
        v.pos_x !== undefined &&
        v.pos_y !== undefined &&
        v.owner_id <= 0 &&
        v.vehicle_id !== s.ownBase &&
        v.vehicle_id !== s.ownId &&
        !s.roster.has(v.vehicle_id),
    )
    .map((v) => ({ vehicleId: v.vehicle_id, typeId: v.type_id, posX: v.pos_x!, posY: v.pos_y!, ownerId: v.owner_id, yaw: v.yaw ?? 0 }));
  if (parked.length > 0) {
    const sync = s.canvasOp("syncNetVehicles");
    if (!sync || sync(parked) === false) s.waitingVehicles.push(...parked);
  }
  // Per owner: a spectator vehicle takes the owner out of play, any other puts them back.
  const byOwner = new Map<number, VehicleRecord[]>();
  for (const v of e.vehicles) if (v.owner_id > 0) byOwner.set(v.owner_id, [...(byOwner.get(v.owner_id) ?? []), v]);
  for (const [owner, records] of byOwner) {
    if (owner === s.ownId) continue;
    const p = s.roster.get(owner);
    if (records.some((r) => isSpectatorVehicle(s, r))) {
      spectateOut(s, owner);
      continue;
    }
    if (p?.isSpectating) {
      p.isSpectating = false;
      p.specByVehicle = false;
    }
    const base = s.baseVehicles.get(owner);
    for (const r of records) {
      if (base === undefined || r.type_id === base) continue;
      if (r.vehicle_id === owner) s.baseVehicles.set(owner, r.type_id);
      else {
        s.occupied.set(owner, r.vehicle_id);
        s.canvasOp("destroyNetVehicle")?.(r.vehicle_id);
      }
      s.canvasOp("changeNetPlayerVehicle")?.(owner, r.type_id);
    }
  }
  s.schedulePublish();
}

export function onVehicleDestroy(s: SessionRecord, vehicleId: number): void {
  s.canvasOp("destroyNetVehicle")?.(vehicleId);
  const p = s.roster.get(vehicleId);
  if (!p || p.isBot) {
    s.vehicleTypes.delete(vehicleId);
    s.baseVehicles.delete(vehicleId);
  }
  if (p?.isBot) {
    s.canvasOp("removeNetPlayer")?.(vehicleId);
    s.roster.delete(vehicleId);
    s.bodies.delete(vehicleId);
    s.schedulePublish();
  } else if (p && vehicleId !== s.ownId && s.bodies.has(vehicleId)) {
    s.killBodyAfterHold(vehicleId);
  }
}

export function onItemUsed(s: SessionRecord, e: Extract<ClientEvent, { type: "ItemUsed" }>): void {
  const user = e.user_player & 0xffff;
  const target = e.target_vehicle;
  const self = s.ownId !== null && user === s.ownId;
  const userTeam = s.roster.get(user)?.teamId;
  const ownTeam = s.ownTeam?.teamId;
  const friendly = s.spectatorMode || self || (userTeam !== undefined && userTeam === ownTeam) || (userTeam === undefined && ownTeam === undefined);
  if (friendly) {
    const onSelf = s.ownId !== null && (target === s.ownId || (target & 0xffff) === s.ownId);
    if (onSelf) {
      if (self) console.log("[Heal] self-echo SKIPPED");
      else s.canvasOp("applyNetRepairItem")?.(e.item_id, e.pos_x, e.pos_y);
    } else {
      s.canvasOp("applyNetRepairToTarget")?.(target, e.item_id, e.pos_x, e.pos_y);
    }
    s.canvasOp("noteNetRepairUse")?.(user, e.item_id);
    const victimName = s.ownId !== null && (target === s.ownId || (target & 0xffff) === s.ownId) ? s.env.ownAlias() || "you" : (s.roster.get(target & 0xffff)?.alias ?? "someone");
    s.canvasOp("recordReplayEvent")?.({ type: "itemUse", x: e.pos_x, y: e.pos_y, itemId: e.item_id, killerName: s.actorName(user), victimName, action: "repair" });
  }
  if (!self) s.canvasOp("spawnNetExplosion")?.(e.pos_x, e.pos_y, 0);
}

export function onFlagUpdate(s: SessionRecord, e: Extract<ClientEvent, { type: "FlagUpdate" }>): void {
  s.flagsKnown = true;
  if (e.disable_all) s.flags.clear();
  else for (const f of e.flags) {
    const before = s.flags.get(f.flag_id);
    s.flags.set(f.flag_id, f);
    if (before && before.carrier_id !== f.carrier_id) recordFlagChange(s, before, f);
  }
  const radar: RadarFlag[] = [];
  for (const f of s.flags.values()) {
    const rgb = s.env.teamRadarColor?.(f.team_id);
    const color = rgb === undefined ? "#808080" : "#" + rgb.toString(16).padStart(6, "0");
    if (f.carrier_id >= 0) {
      const carrier = s.roster.get(f.carrier_id);
      if (carrier) radar.push({ flagId: f.flag_id, x: carrier.x, y: carrier.y, color, carried: true });
    } else if (f.pos_x >= 0 && f.pos_y >= 0) {
      radar.push({ flagId: f.flag_id, x: f.pos_x, y: f.pos_y, color, carried: false });
    }
  }
  s.radarFlags = radar;
  s.schedulePublish();
}

/** A flag's change of carrier as a replay event: picked up, or dropped as a capture or a return. */
function recordFlagChange(s: SessionRecord, before: FlagRecord, after: FlagRecord): void {
  const picked = after.carrier_id >= 0;
  const actorId = picked ? after.carrier_id : before.carrier_id;
  const carrier = s.roster.get(actorId);
  const at = picked && carrier ? { x: carrier.x, y: carrier.y } : { x: after.pos_x, y: after.pos_y };
  const carrierTeam = carrier?.teamId ?? (actorId === s.ownId ? s.ownTeam?.teamId : undefined);
  const action = picked ? "pickup" : carrierTeam !== undefined && carrierTeam !== after.team_id ? "capture" : "return";
  s.canvasOp("recordReplayEvent")?.({ type: "flag", ...at, itemId: after.flag_id, killerName: s.actorName(actorId), action });
}

export function onSetCrowns(s: SessionRecord, e: Extract<ClientEvent, { type: "SetCrowns" }>): void {
  const now = s.env.now();
  for (const id of e.player_ids) {
    if (e.crown) {
      s.crowns.add(id);
      if (id === s.ownId) {
        s.ownCrownExpiry = now + (s.env.crownExpireSeconds?.() ?? 0) * 1000;
        s.crownKills = 0;
      }
    } else {
      s.crowns.delete(id);
      if (id === s.ownId) s.ownCrownExpiry = null;
    }
  }
  s.crownVersion++;
}

/** Crowns after a kill: a crowned local killer renews the crown, an uncrowned one counts crowned victims. */
export function crownAfterKill(s: SessionRecord, ownKill: boolean, victimId: number): void {
  if (!ownKill || s.ownId === null) return;
  if (s.crowns.has(s.ownId)) s.ownCrownExpiry = s.env.now() + (s.env.crownExpireSeconds?.() ?? 0) * 1000;
  else if (s.crowns.has(victimId)) s.crownKills++;
}

export function onGameReset(s: SessionRecord): void {
  s.crowns.clear();
  s.crownVersion++;
  const update = s.canvasOp("updateNetPlayer");
  for (const [id, p] of [...s.roster]) {
    if (p.isBot) {
      s.canvasOp("removeNetPlayer")?.(id);
      s.roster.delete(id);
      s.bodies.delete(id);
    } else if (id !== s.ownId && !p.isSpectating) {
      p.vx = 0;
      p.vy = 0;
      p.health = 1;
      update?.(id, p.x, p.y, 0, 0, 0, 1, undefined, p.direction, 0, undefined, undefined);
    }
  }
  s.flags.clear();
  s.radarFlags = [];
  s.canvasOp("clearNetTurrets")?.();
  s.waitingTurrets.clear();
  s.hud.netPlayerTeamKills = 0;
  s.hud.netEnemyTeamKills = 0;
  s.tickers.clear();
  s.line("arena", "Game reset");
  s.schedulePublish();
}

export function onBannerData(s: SessionRecord, e: Extract<ClientEvent, { type: "BannerData" }>): void {
  const sender = s.roster.get(e.player_id)?.alias ?? `Player ${e.player_id}`;
  const accept = () => s.env.receiveBanner?.("From " + sender, e.banner_data);
  s.env.notify?.(`${sender} sent you a banner`, `banner_${e.player_id}_${Math.round(s.env.now())}`, accept);
}
