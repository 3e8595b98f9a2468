// The floating chat window over the game: history by tab, input with command completion,
// line history, emoji codes and the reply form "::"; it can be moved by its top bar, resized
// from its edges, collapsed and docked to a side.
import { useEffect, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type Ref } from "react";
import { useStore } from "zustand";
import { completionsFor, stepChatInput, type Completion } from "./chatCommands";
import { ChatLine } from "./ChatLine";
import { pushDistinct } from "./chatHistory";
import { ChatSettingsPanel } from "./ChatSettingsPanel";
import { chatStore, type ChatStore } from "./chatStore";
import { DOCK_SIDE_KEY, dockPositionKey, dockedPosition, moveWithin, resizeFromEdge, type Edge, type Rect } from "./chatWindowLayout";
import { encodeEmoji } from "./emoji";
import { EmojiPicker } from "./EmojiPicker";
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
  volume?: number;
  onVolumeChange?(volume: number): void;
  onToggleMute?(): void;
  onShowMacros?(): void;
  macroPopupVisible?: boolean;
  onReplaySound?(bong: string): void;
}

let sharedTones: NotificationTones | undefined;

export const TABS: { id: string; label: string; kinds?: string[] }[] = [
  { id: "all", label: "All" },
  { id: "public", label: "Pub", kinds: ["public"] },
  { id: "team", label: "Team", kinds: ["team"] },
  { id: "private", label: "Private", kinds: ["private"] },
  { id: "squad", label: "Squad", kinds: ["squad"] },
  { id: "system", label: "Sys", kinds: ["system", "feedback", "arena", "notification"] },
];

const LOCAL_HISTORY = 50;
const PAGE = 250;
const EDGES: [Edge, string][] = [
  ["top", "left-2 right-2 -top-1 h-2 cursor-ns-resize"],
  ["bottom", "left-2 right-2 -bottom-1 h-2 cursor-ns-resize"],
  ["left", "top-2 bottom-2 -left-1 w-2 cursor-ew-resize"],
  ["right", "top-2 bottom-2 -right-1 w-2 cursor-ew-resize"],
  ["top-left", "-left-1 -top-1 h-3 w-3 cursor-nwse-resize"],
  ["top-right", "-right-1 -top-1 h-3 w-3 cursor-nesw-resize"],
  ["bottom-left", "-left-1 -bottom-1 h-3 w-3 cursor-nesw-resize"],
  ["bottom-right", "-right-1 -bottom-1 h-3 w-3 cursor-nwse-resize"],
];

function readPos(key: string): { x: number; y: number } | undefined {
  try {
    const v = JSON.parse(localStorage.getItem(key) ?? "null") as { x?: unknown; y?: unknown } | null;
    return v && typeof v.x === "number" && typeof v.y === "number" ? { x: v.x, y: v.y } : undefined;
  } catch {
    return undefined;
  }
}

function writeSetting(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // kept for this session only
  }
}

/** Plays the notification tone of each new message (private ones only with the PM sound on). */
function useNotificationTones(store: ChatStore, tones: NotificationTones | undefined) {
  const messages = useStore(store, (s) => s.messages);
  const settings = useStore(store, (s) => s.settings);
  const heardId = useRef(messages.length ? messages[messages.length - 1].id : 0);
  useEffect(() => {
    const newest = messages[messages.length - 1];
    if (!newest || newest.id <= heardId.current) return;
    heardId.current = newest.id;
    if (!settings.notificationSounds) return;
    if (newest.type === "private" && !settings.pmSound) return;
    try {
      (tones ?? (sharedTones ??= new NotificationTones())).play(newest.type === "private" ? "notification" : newest.type, settings.notificationVolume);
    } catch {
      // no audio in this window
    }
  }, [messages, settings.notificationSounds, settings.notificationVolume, settings.pmSound, tones]);
}

/** Arrival times of messages added while the list is shown (for the reveal animation). */
export function useArrivals(messages: readonly { id: number }[]): Map<number, number> {
  const firstId = useRef(messages.length ? messages[messages.length - 1].id : 0);
  const arrivals = useRef(new Map<number, number>());
  for (let i = messages.length - 1; i >= 0 && messages[i].id > firstId.current; i--) {
    if (!arrivals.current.has(messages[i].id)) arrivals.current.set(messages[i].id, performance.now());
  }
  return arrivals.current;
}

export function PlayModeChatWindow(props: PlayModeChatWindowProps) {
  const { ref, store = chatStore(), onSubmit, onActiveChange, resolveVars, emojiImageBase = "", tones, volume, onVolumeChange, onToggleMute, onShowMacros, macroPopupVisible, onReplaySound } = props;
  const messages = useStore(store, (s) => s.messages);
  const settings = useStore(store, (s) => s.settings);
  const lastPMSender = useStore(store, (s) => s.lastPMSender);
  const [tab, setTab] = useState("all");
  const [text, setText] = useState("");
  const [active, setActive] = useState(false);
  const [completion, setCompletion] = useState<Completion>({ prefix: "", suggestions: [] });
  const [pick, setPick] = useState(0);
  const [shown, setShown] = useState(PAGE);
  const [panel, setPanel] = useState<"none" | "settings" | "emoji">("none");
  const localHistory = useRef<string[]>([]);
  const historyAt = useRef(-1);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  const arrivals = useArrivals(messages);
  useNotificationTones(store, tones);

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
    const hidden = new Set(settings.hiddenKinds);
    return messages.filter((m) => (!kinds || kinds.includes(m.type)) && !hidden.has(m.type));
  }, [messages, tab, settings.hiddenKinds]);
  const visible = filtered.slice(Math.max(0, filtered.length - shown));
  const hidden = filtered.length - visible.length;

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
    if (e.key === "Tab" || e.key === "ArrowUp" || e.key === "ArrowDown") {
      e.preventDefault();
      const step = stepChatInput(e.key, completion, pick, localHistory.current, historyAt.current);
      setPick(step.pick);
      historyAt.current = step.historyAt;
      if (step.text !== undefined) setText(step.text);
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

  // ---- geometry ----
  const viewport = () => {
    const parent = boxRef.current?.offsetParent as HTMLElement | null;
    return { width: parent?.clientWidth ?? window.innerWidth, height: parent?.clientHeight ?? window.innerHeight };
  };
  const currentRect = (): Rect => {
    const el = boxRef.current;
    return { x: el?.offsetLeft ?? settings.position.x, y: el?.offsetTop ?? 0, width: settings.size.width, height: settings.size.height };
  };
  const drag = (e: ReactPointerEvent, apply: (start: Rect, dx: number, dy: number) => void) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const start = currentRect();
    const sx = e.clientX;
    const sy = e.clientY;
    const move = (m: PointerEvent) => apply(start, m.clientX - sx, m.clientY - sy);
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  const moveTo = (position: { x: number; y: number }) => {
    store.getState().updateSettings({ position });
    if (settings.dock !== "none") writeSetting(dockPositionKey(settings.dock), JSON.stringify(position));
  };
  const startMove = (e: ReactPointerEvent) => drag(e, (start, dx, dy) => moveTo(moveWithin(start, dx, dy, viewport())));
  const startResize = (edge: Edge) => (e: ReactPointerEvent) =>
    drag(e, (start, dx, dy) => {
      const r = resizeFromEdge(start, edge, dx, dy);
      store.getState().updateSettings({ size: { width: r.width, height: r.height }, position: { x: r.x, y: r.y } });
    });
  const dock = (side: "left" | "right") => {
    if (settings.dock === side) {
      store.getState().updateSettings({ dock: "none" });
      return;
    }
    writeSetting(DOCK_SIDE_KEY, side);
    const position = dockedPosition(side, settings.size, viewport(), readPos(dockPositionKey(side)));
    store.getState().updateSettings({ dock: side, position });
  };

  const collapsed = settings.collapsed && !active;
  const now = Date.now();
  const vol = Math.round(volume ?? 0);
  return (
    <div
      ref={boxRef}
      data-testid="play-chat"
      data-ui-panel
      className="pointer-events-auto absolute flex flex-col rounded border border-gray-700 text-sm"
      style={{
        left: settings.position.x,
        bottom: settings.position.y < 0 ? 16 : undefined,
        top: settings.position.y >= 0 ? settings.position.y : undefined,
        width: settings.size.width,
        height: collapsed ? undefined : settings.size.height,
        background: `rgba(10,12,18,${settings.opacity})`,
        fontSize: settings.fontSize,
      }}
    >
      {!collapsed && EDGES.map(([edge, cls]) => <div key={edge} data-testid={`chat-edge-${edge}`} className={`absolute z-10 ${cls}`} onPointerDown={startResize(edge)} />)}
      <div data-testid="chat-topbar" className="flex cursor-move items-center gap-1 border-b border-gray-700 px-1 py-0.5 text-xs" onPointerDown={startMove}>
        <span data-testid="chat-grip" title="Drag to move" className="select-none text-gray-500">
          ⠿
        </span>
        {TABS.map((t) => (
          <button key={t.id} type="button" className={t.id === tab ? "text-white" : "text-gray-400"} onPointerDown={(e) => e.stopPropagation()} onClick={() => setTab(t.id)}>
            {t.label}
          </button>
        ))}
        <span className="ml-auto flex gap-1 text-gray-300" onPointerDown={(e) => e.stopPropagation()}>
          <button type="button" title="Macros (?macros)" className={macroPopupVisible ? "text-white" : undefined} onClick={onShowMacros}>
            M
          </button>
          {volume !== undefined && (
            <button
              type="button"
              title={`Volume: ${vol}%`}
              onClick={onToggleMute}
              onWheel={(e) => onVolumeChange?.(Math.min(100, Math.max(0, vol + (e.deltaY < 0 ? 5 : -5))))}
            >
              {vol === 0 ? "🔇" : "🔊"}
            </button>
          )}
          <button type="button" title="Emoji picker" onClick={() => setPanel(panel === "emoji" ? "none" : "emoji")}>
            🙂
          </button>
          <button type="button" title="Chat Settings" onClick={() => setPanel(panel === "settings" ? "none" : "settings")}>
            ⚙
          </button>
          <button type="button" title="Dock left" className={settings.dock === "left" ? "text-white" : undefined} onClick={() => dock("left")}>
            ⇤
          </button>
          <button type="button" title="Dock right" className={settings.dock === "right" ? "text-white" : undefined} onClick={() => dock("right")}>
            ⇥
          </button>
          <button type="button" title={settings.collapsed ? "Expand" : "Collapse"} onClick={() => store.getState().updateSettings({ collapsed: !settings.collapsed })}>
            {settings.collapsed ? "▸" : "▾"}
          </button>
        </span>
      </div>
      {panel !== "none" && (
        <div className="absolute bottom-full left-0 z-20 mb-1">
          {panel === "settings" ? (
            <ChatSettingsPanel store={store} settings={settings} onClose={() => setPanel("none")} />
          ) : (
            <EmojiPicker
              onClose={() => setPanel("none")}
              onPick={(emoji) => {
                change(text + emoji);
                setActiveState(true);
                setTimeout(() => inputRef.current?.focus(), 0);
              }}
            />
          )}
        </div>
      )}
      {!collapsed && (
        <div
          ref={listRef}
          data-testid="chat-list"
          className="flex-1 overflow-y-auto px-1"
          style={{ opacity: settings.textOpacity }}
          onScroll={(e) => {
            if (e.currentTarget.scrollTop < 80 && hidden > 0) setShown(shown + PAGE);
          }}
        >
          {hidden > 0 && <div className="text-xs text-gray-500">{hidden} earlier message{hidden === 1 ? "" : "s"}</div>}
          {visible.length === 0 && <div className="text-gray-500">No messages yet...</div>}
          {visible.map((m) => (
            <ChatLine
              key={m.id}
              message={m}
              settings={settings}
              emojiImageBase={emojiImageBase}
              arrivedAt={arrivals.get(m.id)}
              isNew={arrivals.has(m.id) && now - m.timestamp < 10000}
              now={now}
              onReplay={onReplaySound}
            />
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
