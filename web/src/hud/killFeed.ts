// The kill feed beside the chat window: which entries show, how they fade, their colour, text
// and the flash of a self kill.

export interface FeedEntry {
  timestamp: number;
  victim: string;
  killer: string;
  victimBounty?: number;
  /** "player" is the own side. */
  killerTeam: string;
  victimTeam?: string;
  isSelfKill: boolean;
}

export const KILL_FEED_SHOWN = 4;
export const KILL_FEED_LIFE_MS = 5000;
const FADE_MS = 1500;
const FLASH_MS = 900;

/** The newest 4 entries younger than 5 s, oldest first. */
export function visibleFeed<T extends FeedEntry>(entries: readonly T[], now: number): T[] {
  return entries.filter((e) => now - e.timestamp < KILL_FEED_LIFE_MS && now >= e.timestamp).slice(-KILL_FEED_SHOWN);
}

/** 1 until the last 1.5 s of an entry's life, then 1 − p² with p the share of the fade gone. */
export function killFeedOpacity(ageMs: number): number {
  const fadeStart = KILL_FEED_LIFE_MS - FADE_MS;
  if (ageMs <= fadeStart) return 1;
  if (ageMs >= KILL_FEED_LIFE_MS) return 0;
  const p = (ageMs - fadeStart) / FADE_MS;
  return 1 - p * p;
}

export type Rgb = [number, number, number];

export function killFeedColour(e: FeedEntry): Rgb {
  if (e.isSelfKill) return [255, 43, 43];
  return e.killerTeam === "player" ? [250, 204, 21] : [232, 232, 232];
}

/** The self-kill flash's amount during its first 900 ms (0 afterwards). */
export function selfKillFlash(ageMs: number): number {
  if (ageMs < 0 || ageMs >= FLASH_MS) return 0;
  const f = ageMs / FLASH_MS;
  return Math.max(0, Math.cos(3 * Math.PI * f)) * (1 - f) ** 2;
}

export interface FeedLook {
  colour: Rgb;
  opacity: number;
  fontScale: number;
  glow: boolean;
  bold: boolean;
}

export function killFeedLook(e: FeedEntry, now: number): FeedLook {
  const age = now - e.timestamp;
  const base = killFeedColour(e);
  if (!e.isSelfKill) return { colour: base, opacity: killFeedOpacity(age), fontScale: 1, glow: false, bold: false };
  const h = selfKillFlash(age);
  const toWhite = 0.85 * h;
  const colour = base.map((c) => Math.round(c + (255 - c) * toWhite)) as Rgb;
  return { colour, opacity: killFeedOpacity(age), fontScale: h > 0 ? 1.2 + 0.1 * h : 1, glow: h > 0, bold: true };
}

export function killFeedText(e: FeedEntry): string {
  const bounty = e.victimBounty && e.victimBounty > 0 ? ` [${e.victimBounty}]` : "";
  const line = `${e.victim}${bounty} killed by ${e.killer}`;
  return e.isSelfKill ? `★ ${line} ★` : line;
}

export const KILL_FEED_FONT_PX: Record<string, number> = { small: 9, medium: 11, large: 13, xlarge: 15, giant: 17 };

/** Above the chat window when its centre is in the lower half of the window, else below it. */
export function killFeedPlacement(chat: { left: number; top: number; height: number }, windowHeight: number) {
  return { left: chat.left, above: chat.top + chat.height / 2 > windowHeight / 2 };
}

/** The chat window's box from its settings (a negative y sits 16 px above the bottom edge). */
export function chatWindowBox(settings: { position: { x: number; y: number }; size: { width: number; height: number } }, windowHeight: number) {
  const height = settings.size.height;
  return { left: settings.position.x, top: settings.position.y < 0 ? windowHeight - 16 - height : settings.position.y, height };
}

export const KILL_FEED_PANEL_LIMITS = { minW: 160, maxW: 500, minH: 80, maxH: 400 } as const;

/** A floating kill feed's size within its limits. */
export function clampKillFeedPanel(w: number, h: number): { w: number; h: number } {
  const L = KILL_FEED_PANEL_LIMITS;
  return { w: Math.min(L.maxW, Math.max(L.minW, Math.round(w))), h: Math.min(L.maxH, Math.max(L.minH, Math.round(h))) };
}
