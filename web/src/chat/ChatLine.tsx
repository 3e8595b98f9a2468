// One chat message as shown in the chat window and the social panel: timestamp, colour, the
// private-message tint, the reveal animation of new messages, custom emoji, the replayable chat
// sound and (only with embeds on and an embed address set) players of linked videos.
import { useEffect, useState } from "react";
import { colourOf, type ChatMessage } from "./chatHistory";
import type { ChatWindowSettings } from "./chatStore";
import { animationFrame } from "./chatWindowLayout";
import { customEmojiImageUrl, isValidVideoId, linkedVideoIds, splitCustomEmoji } from "./emoji";

function clock(ts: number): string {
  const d = new Date(ts);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

export function showsTimestamp(mode: ChatWindowSettings["timestamps"], timestamp: number, now: number): boolean {
  return mode === "always" || (mode === "dynamic" && now - timestamp > 300000);
}

/** Embed address of a video id; undefined unless embeds are on, an address is set and the id is valid. */
export function videoEmbedUrl(id: string, settings: Pick<ChatWindowSettings, "embeds" | "videoEmbedBase">): string | undefined {
  if (!settings.embeds || !settings.videoEmbedBase || !isValidVideoId(id)) return undefined;
  return `${settings.videoEmbedBase.replace(/\/+$/, "")}/${id}`;
}

function useReveal(text: string, settings: ChatWindowSettings, arrivedAt: number | undefined) {
  const [now, setNow] = useState(() => performance.now());
  const frame = arrivedAt === undefined ? { text, opacity: 1, done: true } : animationFrame(text, now - arrivedAt, settings.animation, settings.granularity, settings.speed);
  useEffect(() => {
    if (frame.done) return;
    const id = requestAnimationFrame(() => setNow(performance.now()));
    return () => cancelAnimationFrame(id);
  });
  return frame;
}

export interface ChatLineProps {
  message: ChatMessage;
  settings: ChatWindowSettings;
  emojiImageBase: string;
  /** performance.now() when the message arrived while shown; undefined for older messages. */
  arrivedAt?: number;
  isNew?: boolean;
  now: number;
  tag?: string;
  onReplay?(bong: string): void;
}

export function ChatLine({ message, settings, emojiImageBase, arrivedAt, isNew, now, tag, onReplay }: ChatLineProps) {
  const frame = useReveal(message.message, settings, arrivedAt);
  const colour = colourOf(message);
  const privateTint = message.type === "private";
  const videos = settings.embeds && settings.videoEmbedBase ? linkedVideoIds(message.message, settings.videoHost, settings.videoShortHost) : [];
  return (
    <div
      data-testid="chat-line"
      className={settings.wrap ? "break-words" : "truncate whitespace-nowrap"}
      style={{
        color: colour,
        opacity: frame.opacity,
        lineHeight: settings.lineHeight,
        letterSpacing: settings.letterSpacing,
        ...(privateTint ? { boxShadow: `inset 2px 0 0 ${colour}59`, background: isNew ? `${colour}12` : undefined, paddingLeft: 4 } : {}),
      }}
    >
      {showsTimestamp(settings.timestamps, message.timestamp, now) && <span className="mr-1 text-gray-500">{clock(message.timestamp)}</span>}
      {tag && <span className="mr-1 text-amber-600">[{tag}]</span>}
      {splitCustomEmoji(frame.text).map((seg, i) => {
        if (seg.kind === "text") return <span key={i}>{seg.text}</span>;
        const url = customEmojiImageUrl(seg.id, emojiImageBase, settings.embeds);
        return url ? <img key={i} src={url} alt="" className="inline h-[1.4em] w-[1.4em]" /> : <span key={i}>:{seg.id}:</span>;
      })}
      {message.bong && (
        <button type="button" className="ml-1 text-gray-400 hover:text-white" title={`%${message.bong} — click to replay`} onClick={() => onReplay?.(message.bong!)}>
          🔊%{message.bong}
        </button>
      )}
      {frame.done &&
        videos.map((id) => {
          const src = videoEmbedUrl(id, settings);
          return src ? <iframe key={id} title={`video ${id}`} src={src} className="my-1 aspect-video w-full max-w-sm" sandbox="allow-scripts allow-same-origin allow-presentation" allow="encrypted-media; picture-in-picture" /> : null;
        })}
    </div>
  );
}
