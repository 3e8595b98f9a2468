// Chat and arena messages of the client session: who is ignored, which lines are dropped,
// the line each chat type shows with its colour, away replies, bongs and ticker slots.
import type { ClientEvent } from "./clientEvents";
import type { SessionRecord } from "./sessionRecord";
import { arenaLine, SPECTATE_REFUSAL, stripBongs, TICKER_TIMER_CAP } from "./sessionModel";
import { onArenaNotice } from "./spectatorStatus";

/** The replay's chat channel of each chat type. */
const REPLAY_CHAT_CHANNELS = ["all", "all", "private", "team", "team", "arena", "channel", "squad"];

export function onChat(s: SessionRecord, e: Extract<ClientEvent, { type: "Chat" }>): void {
  const ignored = s.env.ignoreList().map((a) => a.toLowerCase());
  if (e.chat_type !== 5 && ignored.includes(e.from.toLowerCase())) return;
  if (/spectat/i.test(e.message) && SPECTATE_REFUSAL.test(e.message) && s.env.now() - s.lastSpectateRequestAt > 3000)
    return;
  const { text, bongs } = stripBongs(e.message);
  // The sound played (else the first the line names) stays on the line as a replay marker.
  let bong: number | undefined;
  if (e.chat_type !== 5) {
    const sounds = (e.bong ? [e.bong, ...bongs] : bongs).filter((b) => b >= 1 && b <= 30);
    bong = (s.env.playBong && sounds.find((b) => s.env.playBong!(b))) || sounds[0];
  }
  const self = e.from.toLowerCase() === s.env.ownAlias().toLowerCase();
  switch (e.chat_type) {
    case 2:
      s.line("private", `[PM] ${e.from}: ${text}`, undefined, bong);
      s.lastPmSender = e.from;
      replyAway(s, e.from, text, self);
      break;
    case 6: {
      const colon = text.indexOf(":");
      if (colon >= 1) s.line("channel", `[${text.slice(0, colon)}] ${e.from}: ${text.slice(colon + 1)}`, undefined, bong);
      else s.line("channel", `${e.from}: ${text}`, undefined, bong);
      break;
    }
    case 3:
    case 4:
      s.line("team", `${e.from}> ${text}`, undefined, bong);
      break;
    case 5: {
      onArenaNotice(s, text);
      const shown = arenaLine(text, true);
      s.line("arena", shown.text, shown.color);
      break;
    }
    case 7:
      s.line("squad", `[Squad] ${e.from}: ${text}`, undefined, bong);
      break;
    default:
      if ((self && text.startsWith("?")) || text.startsWith("*")) return;
      s.line("public", `${e.from}> ${text}`, undefined, bong);
  }
  const channel = REPLAY_CHAT_CHANNELS[e.chat_type] ?? "all";
  s.canvasOp("recordReplayEvent")?.({ type: "chat", x: 0, y: 0, chatSender: e.from, chatMessage: text, chatChannel: channel });
  if (e.chat_type === 0 || e.chat_type === 3 || e.chat_type === 4) {
    const sender = s.findByAlias(e.from);
    if (sender !== null) s.canvasOp("showChatBubble")?.(sender, text);
  }
}

/** Away mode answers a private message once per sender a minute, only in a zone. */
function replyAway(s: SessionRecord, sender: string, text: string, self: boolean): void {
  const message = s.env.awayMessage?.();
  if (message === undefined || message === null || self || text.startsWith("[Away]")) return;
  if (s.env.netState && s.env.netState() !== "in_zone") return;
  const now = s.env.now();
  const key = sender.toLowerCase();
  const last = s.awayRepliedAt.get(key);
  if (last !== undefined && now - last < 60000) return;
  s.awayRepliedAt.set(key, now);
  const reply = `[Away] ${s.env.ownAlias()} ${message || "is away from the keyboard."}`;
  s.env.sendPrivate?.(sender, reply);
  s.line("private", `-> ${sender}: ${reply}`);
}

export function onArenaMessage(s: SessionRecord, e: Extract<ClientEvent, { type: "ArenaMessage" }>): void {
  const ticker = /^\*(\d)(.*)$/s.exec(e.message);
  if (ticker) {
    const slot = Number(ticker[1]);
    if (slot > 4) {
      console.warn("[Net] ticker slot", slot, "is not shown");
      return;
    }
    const text = ticker[2];
    const timer = e.timer >= TICKER_TIMER_CAP ? 0 : e.timer;
    const key = `${text}|${timer}`;
    if (s.tickers.get(slot)?.key === key) return;
    if (text.trim() !== "" || timer > 0) {
      s.tickers.set(slot, {
        key,
        position: slot,
        text,
        color: e.colour === 4 ? "#ffcc00" : undefined,
        endTime: timer > 0 ? s.env.now() + timer * 10 : null,
      });
    } else {
      s.tickers.delete(slot);
    }
    return;
  }
  if (e.message.trim() === "") return;
  const shown = arenaLine(e.message, false);
  s.line("arena", shown.text, shown.color);
}
