// The floating chat window over the game: history by tab, input with command completion,
// line history, emoji codes and the reply form "::".
import { useEffect, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent, type Ref } from "react";
import { useStore } from "zustand";
import { applyCompletion, completionsFor, type Completion } from "./chatCommands";
import { colourOf, pushDistinct, type ChatMessage } from "./chatHistory";
import { chatStore, type ChatStore } from "./chatStore";
import { customEmojiImageUrl, encodeEmoji, splitCustomEmoji } from "./emoji";
import { NotificationTones } from "./notificationTones";

export interface ChatWindowHandle {
  getValue(): string;
  setValue(text: string): void;
  isActive(): boolean;
  focus(): void;
  blur(): void;
  addHistory(text: string): void;
}

export interface PlayModeChatWindowProps {
  ref?: Ref<ChatWindowHandle | null>;
  store?: ChatStore;
  onSubmit(text: string): void;
  onActiveChange?(active: boolean): void;
  resolveVars?(text: string): string;
  /** Base address of custom emoji images; images show only with embeds on. */
  emojiImageBase?: string;
  tones?: NotificationTones;
}

let sharedTones: NotificationTones | undefined;

const TABS: { id: string; label: string; kinds?: string[] }[] = [
  { id: "all", label: "All" },
  { id: "public", label: "Pub", kinds: ["public"] },
  { id: "team", label: "Team", kinds: ["team"] },
  { id: "private", label: "Private", kinds: ["private"] },
  { id: "squad", label: "Squad", kinds: ["squad"] },
  { id: "system", label: "Sys", kinds: ["system", "feedback", "arena", "notification"] },
];

const LOCAL_HISTORY = 50;
const PAGE = 250;

function clock(ts: number): string {
  const d = new Date(ts);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}

function MessageText({ message, imageBase, embeds }: { message: ChatMessage; imageBase: string; embeds: boolean }) {
  return (
    <>
      {splitCustomEmoji(message.message).map((seg, i) => {
        if (seg.kind === "text") return <span key={i}>{seg.text}</span>;
        const url = customEmojiImageUrl(seg.id, imageBase, embeds);
        return url ? <img key={i} src={url} alt="" className="inline h-[1.4em] w-[1.4em]" /> : <span key={i}>:{seg.id}:</span>;
      })}
    </>
  );
}

export function PlayModeChatWindow({ ref, store = chatStore(), onSubmit, onActiveChange, resolveVars, emojiImageBase = "", tones }: PlayModeChatWindowProps) {
  const messages = useStore(store, (s) => s.messages);
  const settings = useStore(store, (s) => s.settings);
  const lastPMSender = useStore(store, (s) => s.lastPMSender);
  const [tab, setTab] = useState("all");
  const [text, setText] = useState("");
  const [active, setActive] = useState(false);
  const [completion, setCompletion] = useState<Completion>({ prefix: "", suggestions: [] });
  const [pick, setPick] = useState(0);
  const [shown, setShown] = useState(PAGE);
  const localHistory = useRef<string[]>([]);
  const historyAt = useRef(-1);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const setActiveState = (next: boolean) => {
    setActive(next);
    onActiveChange?.(next);
  };

  useImperativeHandle(ref, () => ({
    getValue: () => text,
    setValue: (t) => setText(t),
    isActive: () => active,
    focus: () => {
      setActiveState(true);
      setTimeout(() => inputRef.current?.focus(), 0);
    },
    blur: () => {
      inputRef.current?.blur();
      setActiveState(false);
    },
    addHistory: (t) => {
      localHistory.current = pushDistinct(localHistory.current, t, LOCAL_HISTORY);
    },
  }));

  useEffect(() => {
    const prefill = (e: Event) => {
      const detail = (e as CustomEvent<string>).detail;
      if (typeof detail !== "string") return;
      setText(detail);
      setActiveState(true);
      setTimeout(() => {
        const input = inputRef.current;
        input?.focus();
        input?.setSelectionRange(detail.length, detail.length);
      }, 0);
    };
    window.addEventListener("legacy-chat-prefill", prefill);
    return () => window.removeEventListener("legacy-chat-prefill", prefill);
  });

  const filtered = useMemo(() => {
    const kinds = TABS.find((t) => t.id === tab)?.kinds;
    return kinds ? messages.filter((m) => kinds.includes(m.type)) : messages;
  }, [messages, tab]);
  const visible = filtered.slice(Math.max(0, filtered.length - shown));
  const hidden = filtered.length - visible.length;

  // New messages other than private ones play the tone of their kind.
  const heardId = useRef(messages.length ? messages[messages.length - 1].id : 0);
  useEffect(() => {
    const newest = messages[messages.length - 1];
    if (!newest || newest.id <= heardId.current) return;
    heardId.current = newest.id;
    if (!settings.notificationSounds || newest.type === "private") return;
    try {
      (tones ?? (sharedTones ??= new NotificationTones())).play(newest.type, settings.notificationVolume);
    } catch {
      // no audio in this window
    }
  }, [messages, settings.notificationSounds, settings.notificationVolume, tones]);

  useEffect(() => {
    const list = listRef.current;
    if (list) list.scrollTop = list.scrollHeight;
  }, [messages.length, tab]);

  const change = (raw: string) => {
    const next = raw === "::" ? `:${lastPMSender}:` : encodeEmoji(raw);
    setText(next);
    setCompletion(completionsFor(next));
    setPick(0);
  };

  const close = () => {
    setText("");
    setCompletion({ prefix: "", suggestions: [] });
    inputRef.current?.blur();
    setActiveState(false);
  };

  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    const open = completion.suggestions.length > 0;
    if (e.key === "Tab") {
      e.preventDefault();
      if (!open) return;
      const filled = applyCompletion(completion, pick);
      if (filled) setText(filled);
      setPick((pick + 1) % completion.suggestions.length);
    } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
      e.preventDefault();
      const up = e.key === "ArrowUp";
      if (open) {
        const n = completion.suggestions.length;
        setPick((pick + (up ? n - 1 : 1)) % n);
        return;
      }
      const list = localHistory.current;
      if (!list.length) return;
      if (up) historyAt.current = historyAt.current < 0 ? list.length - 1 : Math.max(0, historyAt.current - 1);
      else historyAt.current = historyAt.current < 0 || historyAt.current >= list.length - 1 ? -1 : historyAt.current + 1;
      setText(historyAt.current < 0 ? "" : list[historyAt.current]);
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (!text.trim()) {
        close();
        return;
      }
      const line = text;
      localHistory.current = pushDistinct(localHistory.current, resolveVars ? resolveVars(line) : line, LOCAL_HISTORY);
      historyAt.current = -1;
      store.getState().addCommandHistory(line);
      close();
      onSubmit(line);
    } else if (e.key === "Escape") {
      e.preventDefault();
      if (open) setCompletion({ prefix: "", suggestions: [] });
      else close();
    }
  };

  const now = Date.now();
  return (
    <div
      data-testid="play-chat"
      className="pointer-events-auto absolute flex flex-col rounded border border-gray-700 text-sm"
      style={{
        left: settings.position.x,
        bottom: settings.position.y < 0 ? 16 : undefined,
        top: settings.position.y >= 0 ? settings.position.y : undefined,
        width: settings.size.width,
        height: settings.collapsed && !active ? undefined : settings.size.height,
        background: `rgba(10,12,18,${settings.opacity})`,
        fontSize: settings.fontSize,
      }}
    >
      <div className="flex gap-1 border-b border-gray-700 px-1 py-0.5 text-xs">
        {TABS.map((t) => (
          <button key={t.id} type="button" className={t.id === tab ? "text-white" : "text-gray-400"} onClick={() => setTab(t.id)}>
            {t.label}
          </button>
        ))}
      </div>
      {!(settings.collapsed && !active) && (
        <div
          ref={listRef}
          className="flex-1 overflow-y-auto px-1"
          style={{ opacity: settings.textOpacity }}
          onScroll={(e) => {
            if (e.currentTarget.scrollTop < 80 && hidden > 0) setShown(shown + PAGE);
          }}
        >
          {hidden > 0 && <div className="text-xs text-gray-500">{hidden} earlier message{hidden === 1 ? "" : "s"}</div>}
          {visible.length === 0 && <div className="text-gray-500">No messages yet...</div>}
          {visible.map((m) => (
            <div key={m.id} style={{ color: colourOf(m) }} className="break-words">
              {(settings.timestamps === "always" || (settings.timestamps === "dynamic" && now - m.timestamp > 300000)) && (
                <span className="mr-1 text-gray-500">{clock(m.timestamp)}</span>
              )}
              <MessageText message={m} imageBase={emojiImageBase} embeds={settings.embeds} />
            </div>
          ))}
        </div>
      )}
      {completion.suggestions.length > 0 && (
        <ul data-testid="chat-suggestions" className="border-t border-gray-700 px-1 text-xs">
          {completion.suggestions.map((c, i) => (
            <li key={`${c.trigger}-${i}`} className={i === pick ? "bg-gray-700 text-white" : "text-gray-300"}>
              {c.trigger} {c.args && <span className="text-gray-500">{c.args}</span>} <span className="text-gray-400">— {c.desc}</span>
            </li>
          ))}
        </ul>
      )}
      <input
        ref={inputRef}
        data-testid="chat-input"
        className="border-t border-gray-700 bg-transparent px-1 py-0.5 text-white outline-none"
        placeholder={active ? "" : "Press Enter to chat"}
        value={text}
        onFocus={() => setActiveState(true)}
        onChange={(e) => change(e.target.value)}
        onKeyDown={onKey}
      />
    </div>
  );
}
