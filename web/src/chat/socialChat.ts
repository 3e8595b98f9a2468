// Pure rules of the social chat panel: its tabs, the channel tag of a message, paging of the
// list and the keys that close it in the "on-action" mode.
import type { ChatMessage } from "./chatHistory";

export const SOCIAL_TABS: readonly { id: string; kinds?: readonly string[] }[] = [
  { id: "all" },
  { id: "public", kinds: ["public"] },
  { id: "team", kinds: ["team"] },
  { id: "private", kinds: ["private"] },
  { id: "squad", kinds: ["squad"] },
  { id: "system", kinds: ["system", "feedback", "arena", "notification"] },
];

export const SOCIAL_PAGE = 250;

export function socialMessages(all: readonly ChatMessage[], tab: string, hiddenKinds: readonly string[]): ChatMessage[] {
  const kinds = SOCIAL_TABS.find((t) => t.id === tab)?.kinds;
  const hidden = new Set(hiddenKinds);
  return all.filter((m) => (!kinds || kinds.includes(m.type)) && !hidden.has(m.type));
}

/** Channel messages carry the channel's name from a leading ";name;" (upper case), else "CH". */
export function channelTag(message: Pick<ChatMessage, "type" | "message">): string | undefined {
  if (message.type !== "channel") return undefined;
  const m = /^;([^;\s]+);/.exec(message.message) ?? /^\[([^\]\s]+)\]/.exec(message.message);
  return m ? m[1].toUpperCase() : "CH";
}

/** Keys that close the panel in "on-action" mode: movement and Space. */
const ACTION_KEYS = new Set(["KeyW", "KeyA", "KeyS", "KeyD", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Space"]);
export function closesOnAction(code: string): boolean {
  return ACTION_KEYS.has(code);
}

export function clampSocialWidth(percent: number): number {
  return Math.min(80, Math.max(15, Number.isFinite(percent) ? percent : 30));
}
