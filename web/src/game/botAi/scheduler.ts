// Frame budgets of the bot section: brains on alternate frames while the section has used less than
// 8 ms, a hang check every eighth bot, the switch-off after slow frames and back on after healthy ones,
// the per-frame caps on sight scans and path searches, and the "[BOT TIMING]" line.

export const BRAIN_BUDGET_MS = 8;
export const HANG_MS = 100;
export const SLOW_FRAME_MS = 32;
export const VERY_SLOW_FRAME_MS = 200;
export const SLOW_FRAMES_TO_DISABLE = 3;
export const HEALTHY_FRAMES_TO_ENABLE = 120;
export const LOS_SCANS_PER_FRAME = 6;
export const PATH_SEARCHES_PER_FRAME = 2;
export const TIMING_LOG_MS = 16;
export const TIMING_LOG_EVERY_MS = 2000;
export const MAX_TICKS_PER_FRAME = 3.3;

export interface BotScheduler {
  frame: number;
  aiEnabled: boolean;
  slowStreak: number;
  healthyStreak: number;
  sectionStart: number;
  losScans: number;
  pathSearches: number;
  lastTimingLog: number;
}

export const createBotScheduler = (): BotScheduler => ({
  frame: 0, aiEnabled: true, slowStreak: 0, healthyStreak: 0, sectionStart: 0, losScans: 0, pathSearches: 0, lastTimingLog: -Infinity,
});

/** Bot time in 10 ms ticks for a frame of `dtMs` at game speed `speed`. */
export const botTicks = (dtMs: number, speed: number) => Math.min(MAX_TICKS_PER_FRAME, Math.max(0, (dtMs * speed) / 10));

export function beginBotFrame(s: BotScheduler, clockMs: number): void {
  s.frame++;
  s.sectionStart = clockMs;
  s.losScans = 0;
  s.pathSearches = 0;
}

/** A bot thinks on frames of its index's parity, while the section is within its budget. */
export function brainRuns(s: BotScheduler, index: number, clockMs: number): boolean {
  return s.aiEnabled && (index & 1) === (s.frame & 1) && clockMs - s.sectionStart < BRAIN_BUDGET_MS;
}

export function takeLosScan(s: BotScheduler): boolean {
  if (s.losScans >= LOS_SCANS_PER_FRAME) return false;
  s.losScans++;
  return true;
}

export function takePathSearch(s: BotScheduler): boolean {
  if (s.pathSearches >= PATH_SEARCHES_PER_FRAME) return false;
  s.pathSearches++;
  return true;
}

/** Every eighth bot checks its own brain time; a hang switches the AI off. Returns the log line, if any. */
export function checkHang(s: BotScheduler, index: number, brainStart: number, clockMs: number, section: string): string | null {
  if (index % 8 !== 0 || clockMs - brainStart <= HANG_MS) return null;
  s.aiEnabled = false;
  return `[BOT HANG] ${section} took ${Math.round(clockMs - brainStart)} ms; bot AI switched off`;
}

/** The section's end: slow-frame streaks switch the AI off and healthy streaks on. Returns log lines. */
export function endBotFrame(s: BotScheduler, clockMs: number, now: number, sectionTimes: Readonly<Record<string, number>> = {}): string[] {
  const took = clockMs - s.sectionStart;
  const logs: string[] = [];
  if (took > SLOW_FRAME_MS) {
    s.slowStreak++;
    s.healthyStreak = 0;
    if (s.aiEnabled && (took > VERY_SLOW_FRAME_MS || s.slowStreak >= SLOW_FRAMES_TO_DISABLE)) {
      s.aiEnabled = false;
      logs.push(`[BOT AI] Auto-disabled: bot section took ${Math.round(took)} ms (${s.slowStreak} slow frame${s.slowStreak === 1 ? "" : "s"} in a row)`);
    }
  } else {
    s.slowStreak = 0;
    s.healthyStreak++;
    if (!s.aiEnabled && s.healthyStreak >= HEALTHY_FRAMES_TO_ENABLE) {
      s.aiEnabled = true;
      logs.push("[BOT AI] Re-enabled after sustained healthy frames.");
    }
  }
  if (took > TIMING_LOG_MS && now - s.lastTimingLog >= TIMING_LOG_EVERY_MS) {
    s.lastTimingLog = now;
    const parts = Object.entries(sectionTimes).map(([k, v]) => `${k}=${v.toFixed(1)}ms`);
    logs.push(`[BOT TIMING] total=${took.toFixed(1)}ms${parts.length ? " " + parts.join(" ") : ""}`);
  }
  return logs;
}
