// The local player's spectator and play status in a zone. A player always enters an arena
// as a spectator and leaves spectating only through a vehicle bind the server makes after
// the player asked to play, or with a recent server notice; an unasked bind is answered by
// asking to spectate again, at most once a second.
import type { ClientEvent } from "./clientEvents";
import type { SessionRecord } from "./sessionRecord";

const BIND_SETTLE_MS = 200;
const NOTICE_RECENT_MS = 3000;
const NOTICE_AFTER_ENTRY_MS = 4000;
const OWN_REQUEST_MS = 8000;
const RESPEC_EVERY_MS = 1000;

function requestSpectatorAgain(s: SessionRecord): void {
  const now = s.env.now();
  if (now - s.lastSpectateRequestAt < RESPEC_EVERY_MS) return;
  s.lastSpectateRequestAt = now;
  s.env.sendPlayerJoin?.(-1);
}

/** Arena chat (type 5) that changes the status: sent to spectator, or a team joined. */
export function onArenaNotice(s: SessionRecord, text: string): void {
  const now = s.env.now();
  if (/have been sent to spectator|sent to spectator mode/i.test(text)) {
    s.status.spectatorLatchUntil = now + 120;
    s.status.playConfirmed = false;
    if (!s.spectatorMode) {
      s.ownedSkills.clear();
      s.enterSpectatorMode();
      s.line("feedback", "Press F9 to rejoin the game");
    }
  }
  const joined = /^Team joined:\s*(.+)$/.exec(text);
  if (joined && s.spectatorMode && !/^(spec|spectator)$/i.test(joined[1].trim())) s.status.lastUnspecNoticeAt = now;
}

export function onBindVehicle(s: SessionRecord, e: Extract<ClientEvent, { type: "BindVehicle" }>): void {
  const now = s.env.now();
  const st = s.status;
  if (s.ownBase === null && (s.ownId === null || e.inhabitant_id === s.ownId)) s.ownBase = e.vehicle_id;
  if (s.ownId === null && e.inhabitant_id > 0 && e.vehicle2_id === s.ownBase) s.ownId = e.inhabitant_id;
  const own = s.ownId !== null && e.inhabitant_id === s.ownId;
  if (own && e.vehicle_id > 0 && (e.vehicle2_id === e.vehicle_id || e.vehicle2_id <= 0)) s.ownBase = e.vehicle_id;

  if (own) {
    st.spectatorVehicle = e.is_spectator_vehicle;
    st.spectatorLatchUntil = 0;
    if (e.is_spectator_vehicle) s.lastSpectateRequestAt = 0;
  }
  const settled = now - s.arenaEnteredAt > BIND_SETTLE_MS;
  if (own && settled) {
    if (e.is_spectator_vehicle && !s.spectatorMode) {
      st.playConfirmed = false;
      s.enterSpectatorMode();
    } else if (!e.is_spectator_vehicle && s.spectatorMode) {
      judgeUnspectate(s, now);
      return;
    }
  }
  if (own && settled && !s.spectatorMode && !st.playRequested && !e.is_spectator_vehicle && s.ownBase !== null) {
    if (e.vehicle_id > 0 && e.vehicle_id !== s.ownBase) {
      s.canvasOp("enterNetVehicle")?.(e.vehicle_id);
      st.playConfirmed = true;
    } else if (e.vehicle_id === s.ownBase) {
      s.canvasOp("exitNetVehicle")?.();
      st.playConfirmed = true;
    }
  }
  if (!own && e.inhabitant_id > 0) {
    const p = s.roster.get(e.inhabitant_id);
    if (!p) return;
    if (e.is_spectator_vehicle) {
      p.isSpectating = true;
      p.specByVehicle = true;
      if (s.bodies.has(e.inhabitant_id)) {
        s.canvasOp("removeNetPlayer")?.(e.inhabitant_id);
        s.bodies.delete(e.inhabitant_id);
      }
    } else if (p.isSpectating) {
      p.isSpectating = false;
      p.specByVehicle = false;
    }
    s.schedulePublish();
  }
}

/** A server bind to a playing vehicle while the local player spectates. */
function judgeUnspectate(s: SessionRecord, now: number): void {
  const st = s.status;
  const recentNotice = now - st.lastUnspecNoticeAt < NOTICE_RECENT_MS && now - s.arenaEnteredAt > NOTICE_AFTER_ENTRY_MS;
  if (st.arenaSpectatorPending && !st.playRequested && !recentNotice) return requestSpectatorAgain(s);
  if (s.env.zoneMode?.() === "spectator") {
    console.warn("[Permissions] Blocked server force-unspec — zone is spectator-only");
    return;
  }
  const ownRequest = st.playRequested && now - st.playRequestedAt < OWN_REQUEST_MS;
  if (!recentNotice && !ownRequest) {
    st.playRequested = false;
    return requestSpectatorAgain(s);
  }
  st.arenaSpectatorPending = false;
  st.playRequested = false;
  st.playConfirmed = true;
  s.spectatorMode = false;
  s.canvasOp("healPlayer")?.();
  s.line("arena", "Entering game");
  const channels = s.env.chatChannels?.() ?? [];
  if (channels.length > 0) s.line("feedback", "Rejoining chat channels: " + channels.join(", "));
}

/** Reliable packets were given up: ask the server again for what the player should be. */
export function onReliableGapSkipped(s: SessionRecord): void {
  const now = s.env.now();
  const st = s.status;
  console.warn("[Net] reliable packets were skipped; re-asking for the play status");
  st.spectatorLatchUntil = Math.max(st.spectatorLatchUntil, now + 300);
  if (!s.spectatorMode && st.playConfirmed && s.ownId !== null) {
    st.playConfirmed = false;
    st.playRequested = true;
    st.playRequestedAt = now;
    s.env.sendPlayerJoin?.(s.ownId);
  } else if (s.spectatorMode && now - s.lastSpectateRequestAt > RESPEC_EVERY_MS) {
    s.lastSpectateRequestAt = now;
    s.env.sendPlayerJoin?.(-1);
  }
}

/** The local player asks to play (F9): the next honoured bind puts them in. */
export function requestPlay(s: SessionRecord, vehicleId: number): void {
  s.status.playRequested = true;
  s.status.playRequestedAt = s.env.now();
  s.env.sendPlayerJoin?.(vehicleId);
}
