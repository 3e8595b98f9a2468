// Emoji shortcodes typed in chat ("%fire%") and custom emoji that travel inside the text as
// an id between two marker characters. Ids from other players are checked strictly before
// any image address is built, and images of the third-party service stay off unless the
// user turns them on.

export interface EmojiGroup {
  name: string;
  codes: readonly (readonly [code: string, emoji: string])[];
}

export const EMOJI_GROUPS: readonly EmojiGroup[] = [
  {
    name: "Faces",
    codes: [
      ["%:)%", "🙂"], ["%:D%", "😄"], ["%;)%", "😉"], ["%:P%", "😛"], ["%B)%", "😎"], ["%:O%", "😮"],
      ["%laugh%", "😂"], ["%cry%", "😭"], ["%angry%", "😡"], ["%think%", "🤔"], ["%:'(%", "😢"],
      ["%>:(%", "😠"], ["%ez%", "🤡"], ["%shrug%", "🤷"],
    ],
  },
  {
    name: "Gestures",
    codes: [
      ["%thumbsup%", "👍"], ["%thumbsdown%", "👎"], ["%clap%", "👏"], ["%wave%", "👋"], ["%flex%", "💪"],
      ["%pray%", "🙏"], ["%salute%", "🖖"], ["%:*%", "😘"],
    ],
  },
  {
    name: "Objects",
    codes: [
      ["%fire%", "🔥"], ["%star%", "⭐"], ["%heart%", "❤️"], ["%skull%", "💀"], ["%bomb%", "💣"], ["%boom%", "💥"],
      ["%trophy%", "🏆"], ["%crown%", "👑"], ["%rocket%", "🚀"], ["%target%", "🎯"], ["%shield%", "🛡️"],
      ["%sword%", "⚔️"], ["%flag%", "🚩"], ["%gg%", "🎮"], ["%100%", "💯"], ["%eyes%", "👀"], ["%poop%", "💩"],
      ["%rip%", "⚰️"], ["%broken_heart%", "💔"],
    ],
  },
];

export const EMOJI_ALIASES: readonly (readonly [string, string])[] = [
  ["%:-%", "🙂"], ["%:p%", "😛"], ["%:o%", "😮"], ["%<3%", "❤️"], ["%+1%", "👍"], ["%-1%", "👎"],
];

/** Custom emoji codes of the chat service, code -> image id. Extended by configuration. */
export const CUSTOM_EMOJI: Readonly<Record<string, string>> = {};

export const CUSTOM_START = "\uFDD0";
export const CUSTOM_END = "\uFDD1";

const CUSTOM_ID = /^\d{15,21}$/;

export function isValidCustomEmojiId(id: string): boolean {
  return CUSTOM_ID.test(id);
}

/** Every code -> replacement text (custom codes become marker + id + marker). */
export function emojiTable(custom: Readonly<Record<string, string>> = CUSTOM_EMOJI): Map<string, string> {
  const table = new Map<string, string>();
  for (const group of EMOJI_GROUPS) for (const [code, emoji] of group.codes) table.set(code, emoji);
  for (const [code, emoji] of EMOJI_ALIASES) table.set(code, emoji);
  for (const [code, id] of Object.entries(custom)) {
    if (isValidCustomEmojiId(id)) table.set(code, CUSTOM_START + id + CUSTOM_END);
  }
  return table;
}

function escapeRegex(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

const patterns = new WeakMap<Map<string, string>, RegExp>();

/** Replaces every shortcode; at each position the longest code wins. */
export function encodeEmoji(text: string, table: Map<string, string> = defaultTable()): string {
  let pattern = patterns.get(table);
  if (!pattern) {
    const codes = [...table.keys()].sort((a, b) => b.length - a.length).map(escapeRegex);
    pattern = codes.length ? new RegExp(codes.join("|"), "g") : /(?!)/g;
    patterns.set(table, pattern);
  }
  return text.replace(pattern, (code) => table.get(code) ?? code);
}

let cachedDefault: Map<string, string> | undefined;
function defaultTable(): Map<string, string> {
  cachedDefault ??= emojiTable();
  return cachedDefault;
}

export type ChatSegment = { kind: "text"; text: string } | { kind: "custom"; id: string };

/** Splits a chat text into plain text and custom emoji; a malformed marker pair stays text. */
export function splitCustomEmoji(text: string): ChatSegment[] {
  const out: ChatSegment[] = [];
  let plain = "";
  let i = 0;
  while (i < text.length) {
    const start = text.indexOf(CUSTOM_START, i);
    if (start < 0) break;
    const end = text.indexOf(CUSTOM_END, start + 1);
    if (end < 0) break;
    const id = text.slice(start + 1, end);
    plain += text.slice(i, start);
    if (isValidCustomEmojiId(id)) {
      if (plain) out.push({ kind: "text", text: plain });
      plain = "";
      out.push({ kind: "custom", id });
    } else {
      plain += `:${id.replace(/[\uFDD0\uFDD1]/g, "")}:`;
    }
    i = end + 1;
  }
  plain += text.slice(i);
  if (plain) out.push({ kind: "text", text: plain });
  return out;
}

/** Image address of a custom emoji, or undefined when embeds are off or the id is not valid. */
export function customEmojiImageUrl(id: string, imageBase: string, embedsEnabled: boolean): string | undefined {
  if (!embedsEnabled || !imageBase || !isValidCustomEmojiId(id)) return undefined;
  return `${imageBase.replace(/\/+$/, "")}/${id}.png`;
}

const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;

export function isValidVideoId(id: string): boolean {
  return VIDEO_ID.test(id);
}

/**
 * Video ids linked in a chat line (watch pages "?v=", short links on `shortHost`, "/shorts/"
 * pages on `host`), each once, in order of appearance. Anything that is not exactly an
 * 11-character id is ignored.
 */
export function linkedVideoIds(text: string, host: string, shortHost: string): string[] {
  const ids: string[] = [];
  for (const word of text.split(/\s+/)) {
    let url: URL;
    try {
      url = new URL(word);
    } catch {
      continue;
    }
    if (url.protocol !== "https:" && url.protocol !== "http:") continue;
    const hostname = url.hostname.toLowerCase().replace(/^(www\.|m\.)/, "");
    let id: string | null = null;
    if (hostname === host && url.pathname === "/watch") id = url.searchParams.get("v");
    else if (hostname === host && url.pathname.startsWith("/shorts/")) id = url.pathname.slice(8).replace(/\/$/, "");
    else if (hostname === shortHost) id = url.pathname.slice(1).replace(/\/$/, "");
    if (id !== null && isValidVideoId(id) && !ids.includes(id)) ids.push(id);
  }
  return ids;
}
