// The round host: one bot of a "triple-threat" swarm that starts the game for everyone. Once
// spawned it waits for the roster to be seated (or gives up waiting), sends its server commands
// in order, and deals the next series when one completes or the round flow falls silent.

const SEATED_HOLD_MS = 8000;
const HOLD_LOG_MS = 5000;
const HOLD_TIMEOUT_MS = 150000;
const FIRST_COMMAND_MS = 1500;
const COMMAND_GAP_MS = 1200;
const NEXT_SERIES_MS = 8000;
const SILENT_ROUNDS_MS = 90000;

export interface RoundHost {
  commands: readonly string[];
  holdSinceMs: number | null;
  fullSinceMs: number | null;
  lastHoldLogMs: number;
  /** When the next command is due, once the game is being started. */
  nextAtMs: number | null;
  nextIndex: number;
  dealCommand: string | null;
  dealtAtMs: number;
  dealtSeriesMs: number;
  unsticks: number;
}

export const createRoundHost = (commands: readonly string[]): RoundHost => ({
  commands,
  holdSinceMs: null,
  fullSinceMs: null,
  lastHoldLogMs: -Infinity,
  nextAtMs: null,
  nextIndex: 0,
  dealCommand: null,
  dealtAtMs: -Infinity,
  dealtSeriesMs: -Infinity,
  unsticks: 0,
});

export interface HostMoment {
  nowMs: number;
  rosterSize: number;
  /** Players seen in the last 5 s plus the bot itself. */
  seated: number;
  lastRoundMs: number;
  seriesDoneMs: number;
}

/** A command not starting with "?", "*" or "%" goes out as a "?" command. */
export const asServerCommand = (text: string) => (/^[?*%]/.test(text) ? text : `?${text}`);

/** One step of the host once the bot has spawned; `send` says a public chat line. */
export function roundHostStep(h: RoundHost, m: HostMoment, send: (text: string) => void, log: (text: string) => void): void {
  const t = m.nowMs;
  if (h.nextAtMs === null) {
    h.holdSinceMs ??= t;
    let start = m.rosterSize <= 1;
    if (!start) {
      if (m.seated >= m.rosterSize) h.fullSinceMs ??= t;
      else h.fullSinceMs = null;
      if (h.fullSinceMs !== null && t - h.fullSinceMs >= SEATED_HOLD_MS) start = true;
      else if (t - h.holdSinceMs >= HOLD_TIMEOUT_MS) {
        log(`ref hold timed out at ${m.seated}/${m.rosterSize} — starting anyway`);
        start = true;
      } else if (t - h.lastHoldLogMs >= HOLD_LOG_MS) {
        h.lastHoldLogMs = t;
        log(`ref hold: ${m.seated}/${m.rosterSize} seated — waiting to start the game`);
      }
    }
    if (!start) return;
    h.nextAtMs = t + FIRST_COMMAND_MS;
  }
  while (h.nextIndex < h.commands.length && t >= h.nextAtMs) {
    const entry = h.commands[h.nextIndex++].trim();
    const wait = /^wait:\s*(\d+(?:\.\d+)?)$/i.exec(entry);
    if (wait) {
      h.nextAtMs += Number(wait[1]) * 1000;
      continue;
    }
    const command = asServerCommand(entry);
    send(command);
    if (/^\*ac\b/i.test(command)) {
      h.dealCommand = command;
      h.dealtAtMs = t;
    }
    h.nextAtMs = t + COMMAND_GAP_MS;
  }
  if (!h.dealCommand) return;
  if (m.seriesDoneMs > h.dealtSeriesMs && m.seriesDoneMs > h.dealtAtMs && t - m.seriesDoneMs >= NEXT_SERIES_MS) {
    h.dealtSeriesMs = m.seriesDoneMs;
    h.dealtAtMs = t;
    log("series complete — ref dealing the next one");
    send(h.dealCommand);
    return;
  }
  if (t - Math.max(m.lastRoundMs, h.dealtAtMs) >= SILENT_ROUNDS_MS) {
    h.dealtAtMs = t;
    h.unsticks++;
    log(`round flow silent >90s — ref re-issuing "${h.dealCommand}" (unstick #${h.unsticks})`);
    send(h.dealCommand);
  }
}
