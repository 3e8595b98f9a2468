// What a replay event shows while it plays back: a kill-feed entry, a chat line or a notification.
import type { ReplayEvent } from "./replayRecord";

export interface ReplayLine {
  text: string;
  channel: string;
}

const CHAT_CHANNELS: Record<string, string> = { team: "team", arena: "arena", private: "private" };
const FLAG_ACTIONS: Record<string, string> = { capture: "captured the flag", drop: "dropped the flag", return: "returned a flag" };

const text = (v: unknown) => (typeof v === "string" && v ? v : "");

/** The chat or notification line of an event; null for kills (they go to the kill feed) and unknown types. */
export function replayEventLine(e: ReplayEvent): ReplayLine | null {
  const actor = text(e.killerName) || "Someone";
  const label = text(e.label) || "an item";
  switch (e.type) {
    case "chat": {
      const sender = text(e.chatSender);
      const message = text(e.chatMessage);
      return { text: sender ? `${sender}> ${message}` : message, channel: CHAT_CHANNELS[text(e.chatChannel)] ?? "public" };
    }
    case "flag":
      return { text: `${actor} ${FLAG_ACTIONS[text(e.action)] ?? "picked up the flag"}`, channel: "notification" };
    case "itemUse": {
      const who = text(e.victimName) || actor;
      const amount = typeof e.amount === "number" && Number.isFinite(e.amount) ? ` (+${e.amount})` : "";
      return { text: `${who} was repaired${amount}`, channel: "notification" };
    }
    case "portal":
      return { text: `${actor} ${e.action === "warp" ? "warped" : "used a portal"}`, channel: "notification" };
    case "produce":
      return { text: `${actor} produced ${label}`, channel: "notification" };
    case "buy":
      return { text: `${actor} ${typeof e.amount === "number" && e.amount < 0 ? "sold" : "bought"} ${label}`, channel: "notification" };
    case "skill":
      return { text: `${actor} purchased a skill`, channel: "notification" };
    default:
      return null;
  }
}
