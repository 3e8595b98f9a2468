// What a bot does when the zone refuses its login: the server's "wait 10 seconds" answer to a
// login it handled twice is retried a few times with a little random spread; anything else ends.
import type { RandomSource } from "../game/random";

export const LOGIN_RETRY_LIMIT = 3;
const RETRY_BASE_MS = 10500;
const RETRY_SPREAD_MS = 2000;

export type LoginRefusal = { kind: "retry"; attempt: number; delayMs: number; text: string } | { kind: "reject"; text: string };

export function loginRefusal(message: string, retriesSoFar: number, random: RandomSource): LoginRefusal {
  if (/wait 10 seconds/i.test(message) && retriesSoFar < LOGIN_RETRY_LIMIT) {
    const attempt = retriesSoFar + 1;
    const delayMs = RETRY_BASE_MS + random() * RETRY_SPREAD_MS;
    return { kind: "retry", attempt, delayMs, text: `login throttled (server double-handled our resend) — retry ${attempt}/${LOGIN_RETRY_LIMIT} in ${(delayMs / 1000).toFixed(1)}s` };
  }
  return { kind: "reject", text: `login REJECTED: ${message}` };
}
