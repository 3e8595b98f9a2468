// The classic message area: which chat lines show (newest at the bottom, scrolled back by whole
// lines, filtered by channel) and each channel's colour.

export interface MessageLine {
  message: string;
  type: string;
}

/** Channels of the "Message Filters" menu, by the chat kinds of the history. */
export const MESSAGE_CHANNELS = ["public", "private", "team", "channel", "squad", "system", "kill", "feedback"] as const;
export type MessageChannel = (typeof MESSAGE_CHANNELS)[number];

const CHANNEL_COLOURS: Record<MessageChannel, string> = {
  public: "#ffffff",
  private: "#40ff40",
  team: "#ffff40",
  channel: "#40ffff",
  squad: "#ff8040",
  system: "#c0c0c0",
  kill: "#ff4040",
  feedback: "#a0a0ff",
};

export function channelOf(type: string): MessageChannel {
  return (MESSAGE_CHANNELS as readonly string[]).includes(type) ? (type as MessageChannel) : "system";
}

export const channelColour = (type: string) => CHANNEL_COLOURS[channelOf(type)];

/**
 * The lines that fit `rows`, oldest first: the newest shown ones when `scrollBack` is 0, else that
 * many lines further back (clamped to the history); hidden channels are left out first.
 */
export function visibleMessages<T extends MessageLine>(lines: readonly T[], rows: number, scrollBack: number, hidden: ReadonlySet<string>): T[] {
  if (rows <= 0) return [];
  const shown = (l: T) => hidden.size === 0 || !hidden.has(channelOf(l.type));
  // Walks back from the newest line only as far as the window needs (the history can be long).
  const picked: T[] = [];
  let skip = Math.max(0, scrollBack);
  for (let i = lines.length - 1; i >= 0 && picked.length < rows + skip; i--) if (shown(lines[i])) picked.push(lines[i]);
  // Scrolled back past the oldest line: the oldest full window.
  skip = Math.min(skip, Math.max(0, picked.length - rows));
  return picked.slice(skip, skip + rows).reverse();
}

/** How many lines the filters let through. */
export function shownCount(lines: readonly MessageLine[], hidden: ReadonlySet<string>): number {
  if (hidden.size === 0) return lines.length;
  let n = 0;
  for (const l of lines) if (!hidden.has(channelOf(l.type))) n++;
  return n;
}

/** The scroll bar's thumb (top and height within the track) for the lines shown. */
export function scrollThumb(total: number, rows: number, scrollBack: number, track: number): { top: number; height: number } {
  if (total <= rows || track <= 0) return { top: 0, height: track };
  const height = Math.max(8, Math.round((rows / total) * track));
  const back = Math.max(0, Math.min(scrollBack, total - rows));
  return { top: Math.round((1 - back / (total - rows)) * (track - height)), height };
}
