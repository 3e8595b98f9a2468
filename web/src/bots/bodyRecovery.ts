// Resyncs a bot sends when the server's view of its vehicle drifts from its own: a ride that
// died under it but still lives on the server, and the server keeping it on the Ghost while it
// plays its base vehicle.

const EJECT_CHECK_MS = 700;
const GHOST_RESYNC_GAP_MS = 6000;
const GHOST_RESYNC_MAX = 6;
const GHOST_NAME = /^\s*ghost\s*$/i;

export interface Recovery {
  /** The ride the bot was ejected from, and when. */
  ejectedFromId: number;
  ejectedAtMs: number;
  ghostResyncs: number;
  lastGhostResyncMs: number;
}

export const createRecovery = (): Recovery => ({ ejectedFromId: 0, ejectedAtMs: -Infinity, ghostResyncs: 0, lastGhostResyncMs: -Infinity });

export function noteEjection(r: Recovery, rideId: number, nowMs: number): void {
  r.ejectedFromId = rideId;
  r.ejectedAtMs = nowMs;
}

/** True once, 700 ms after an ejection, when the server still shows the dead ride alive. */
export function rideDeathResyncDue(r: Recovery, nowMs: number, rideAliveOnServer: (id: number) => boolean): boolean {
  if (r.ejectedFromId === 0 || nowMs - r.ejectedAtMs < EJECT_CHECK_MS) return false;
  const id = r.ejectedFromId;
  r.ejectedFromId = 0;
  return rideAliveOnServer(id);
}

/** The warning of a ghost resync due now (the server has the bot on a vehicle named "ghost" other than its base), else null. */
export function ghostResyncDue(r: Recovery, nowMs: number, serverTypeId: number, serverTypeName: string, baseTypeId: number): string | null {
  if (!GHOST_NAME.test(serverTypeName) || serverTypeId === baseTypeId) return null;
  if (r.ghostResyncs >= GHOST_RESYNC_MAX || nowMs - r.lastGhostResyncMs < GHOST_RESYNC_GAP_MS) return null;
  r.ghostResyncs++;
  r.lastGhostResyncMs = nowMs;
  return `server has us on the Ghost (seen ${serverTypeId}) while we simulate ${baseTypeId} — resync join to re-pull the authoritative bind (${r.ghostResyncs}/${GHOST_RESYNC_MAX})`;
}
