// The social chat panel (F4): a full-height panel on the left edge with the chat history by
// tab, filters and settings, and an input of its own.
import { useEffect, useImperativeHandle, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent, type Ref } from "react";
import { useStore } from "zustand";
import { completionsFor, stepChatInput, type Completion } from "./chatCommands";
import { ChatLine } from "./ChatLine";
import { ChatSettingsPanel } from "./ChatSettingsPanel";
import { chatStore, type ChatStore } from "./chatStore";
import { encodeEmoji } from "./emoji";
import { EmojiPicker } from "./EmojiPicker";
import { useArrivals } from "./PlayModeChatWindow";
import { channelTag, clampSocialWidth, closesOnAction, SOCIAL_PAGE, SOCIAL_TABS, socialMessages } from "./socialChat";

export interface SocialChatHandle {
  focus(): void;
}

export interface SocialChatPanelProps {
  ref?: Ref<SocialChatHandle | null>;
  store?: ChatStore;
  onSubmit(text: string): void;
  onClose(): void;
  emojiImageBase?: string;
  onReplaySound?(bong: string): void;
}

export function SocialChatPanel({ ref, store = chatStore(), onSubmit, onClose, emojiImageBase = "", onReplaySound }: SocialChatPanelProps) {
  const messages = useStore(store, (s) => s.messages);
  const settings = useStore(store, (s) => s.settings);
  const history = useStore(store, (s) => s.commandHistory);
  const [tab, setTab] = useState("all");
  const [text, setText] = useState("");
  const [shown, setShown] = useState(SOCIAL_PAGE);
  const [panel, setPanel] = useState<"none" | "settings" | "emoji">("none");
  const [completion, setCompletion] = useState<Completion>({ prefix: "", suggestions: [] });
  const [pick, setPick] = useState(0);
  const historyAt = useRef(-1);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const keepFromBottom = useRef<number | null>(null);
  const arrivals = useArrivals(messages);

  useImperativeHandle(ref, () => ({ focus: () => inputRef.current?.focus() }));

  const filtered = socialMessages(messages, tab, settings.hiddenKinds);
  const visible = filtered.slice(Math.max(0, filtered.length - shown));
  const hidden = filtered.length - visible.length;

  // Follow new messages at the bottom; after loading older ones keep the view where it was.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    if (keepFromBottom.current !== null) {
      list.scrollTop = list.scrollHeight - keepFromBottom.current;
      keepFromBottom.current = null;
    } else list.scrollTop = list.scrollHeight;
  }, [visible.length, tab]);

  // "on-action": moving, Space or a click in the game area closes the panel.
  useEffect(() => {
    if (settings.socialAutoClose !== "on-action") return;
    const key = (e: globalThis.KeyboardEvent) => {
      if (e.target instanceof HTMLInputElement || e.target instanceof HTMLTextAreaElement) return;
      if (closesOnAction(e.code)) onClose();
    };
    const click = (e: MouseEvent) => {
      const box = panelRef.current?.getBoundingClientRect();
      if (box && e.clientX > box.right && !(e.target as Element | null)?.closest?.("[data-ui-panel]")) onClose();
    };
    window.addEventListener("keydown", key);
    window.addEventListener("mousedown", click);
    return () => {
      window.removeEventListener("keydown", key);
      window.removeEventListener("mousedown", click);
    };
  }, [settings.socialAutoClose, onClose]);

  const change = (raw: string) => {
    const next = encodeEmoji(raw);
    setText(next);
    setCompletion(completionsFor(next));
    setPick(0);
  };

  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    e.stopPropagation();
    const open = completion.suggestions.length > 0;
    if (e.key === "Tab" || e.key === "ArrowUp" || e.key === "ArrowDown") {
      e.preventDefault();
      const step = stepChatInput(e.key, completion, pick, history, historyAt.current);
      setPick(step.pick);
      historyAt.current = step.historyAt;
      if (step.text !== undefined) setText(step.text);
    } else if (e.key === "Enter") {
      e.preventDefault();
      send();
    } else if (e.key === "Escape") {
      e.preventDefault();
      if (open) setCompletion({ prefix: "", suggestions: [] });
      else if (text) setText("");
      else inputRef.current?.blur();
    }
  };

  const send = () => {
    if (!text.trim()) return;
    store.getState().addCommandHistory(text);
    historyAt.current = -1;
    const line = text;
    setText("");
    setCompletion({ prefix: "", suggestions: [] });
    onSubmit(line);
  };

  const startResize = (e: ReactPointerEvent) => {
    e.preventDefault();
    const move = (m: PointerEvent) => store.getState().updateSettings({ socialWidth: clampSocialWidth((m.clientX / window.innerWidth) * 100) });
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  const now = Date.now();
  return (
    <div
      ref={panelRef}
      data-testid="social-chat"
      data-ui-panel
      className="pointer-events-auto absolute bottom-0 left-0 top-0 z-30 flex flex-col border-r border-gray-700 text-sm text-gray-100"
      style={{ width: `${clampSocialWidth(settings.socialWidth)}%`, background: `rgba(10,12,18,${Math.max(0.92, settings.opacity)})`, fontSize: settings.fontSize }}
    >
      <div className="absolute -right-1 bottom-0 top-0 w-2 cursor-ew-resize" onPointerDown={startResize} />
      <div className="flex items-center gap-2 border-b border-gray-700 px-2 py-1">
        <h2 className="font-semibold">Social</h2>
        <span className="rounded bg-gray-700 px-1 text-xs">F4</span>
        <label className="ml-auto flex items-center gap-1 text-xs text-gray-400" title={settings.socialAutoClose === "on-action" ? "Auto-closes when you move or fire" : "Stays open until manually closed"}>
          <input type="checkbox" checked={settings.socialAutoClose === "on-action"} onChange={(e) => store.getState().updateSettings({ socialAutoClose: e.target.checked ? "on-action" : "manual" })} />
          Auto-close
        </label>
        <button type="button" title="Chat settings" onClick={() => setPanel(panel === "settings" ? "none" : "settings")}>
          ⚙
        </button>
        <button type="button" aria-label="Close social chat" onClick={onClose}>
          ✕
        </button>
      </div>
      <div className="flex gap-2 border-b border-gray-700 px-2 text-xs">
        {SOCIAL_TABS.map((t) => (
          <button key={t.id} type="button" className={t.id === tab ? "text-white underline" : "text-gray-400"} onClick={() => setTab(t.id)}>
            {t.id}
          </button>
        ))}
      </div>
      {panel === "settings" && (
        <div className="absolute left-full top-8 z-20 ml-1">
          <ChatSettingsPanel store={store} settings={settings} onClose={() => setPanel("none")} />
        </div>
      )}
      <div
        ref={listRef}
        data-testid="social-list"
        className="flex-1 overflow-y-auto px-2"
        style={{ opacity: settings.textOpacity }}
        onScroll={(e) => {
          const list = e.currentTarget;
          if (list.scrollTop < 80 && hidden > 0) {
            keepFromBottom.current = list.scrollHeight - list.scrollTop;
            setShown(shown + SOCIAL_PAGE);
          }
        }}
      >
        {hidden > 0 && <div className="text-xs text-gray-500">{hidden} earlier message{hidden === 1 ? "" : "s"}</div>}
        {visible.length === 0 && <div className="text-gray-500">No messages yet — press Enter to start chatting</div>}
        {visible.map((m) => (
          <ChatLine key={m.id} message={m} settings={settings} emojiImageBase={emojiImageBase} arrivedAt={arrivals.get(m.id)} now={now} tag={channelTag(m)} onReplay={onReplaySound} />
        ))}
      </div>
      {completion.suggestions.length > 0 && (
        <ul className="border-t border-gray-700 px-2 text-xs">
          {completion.suggestions.map((c, i) => (
            <li key={`${c.trigger}-${i}`} className={i === pick ? "bg-gray-700 text-white" : "text-gray-300"}>
              {c.trigger} {c.args && <span className="text-gray-500">{c.args}</span>} <span className="text-gray-400">— {c.desc}</span>
            </li>
          ))}
        </ul>
      )}
      {panel === "emoji" && (
        <div className="px-2">
          <EmojiPicker onClose={() => setPanel("none")} onPick={(emoji) => change(text + emoji)} />
        </div>
      )}
      <div className="flex gap-1 border-t border-gray-700 p-1">
        <input ref={inputRef} data-testid="social-input" className="flex-1 bg-gray-800 px-1 outline-none" placeholder="Press Enter to type..." value={text} onChange={(e) => change(e.target.value)} onKeyDown={onKey} />
        <button type="button" title="Emoji picker" onClick={() => setPanel(panel === "emoji" ? "none" : "emoji")}>
          🙂
        </button>
        <button type="button" className="rounded bg-blue-700 px-2" onClick={send}>
          Send
        </button>
      </div>
      <div className="flex gap-3 px-2 pb-1 text-[10px] text-gray-500">
        <span>Enter to type</span>
        <span>ESC to close</span>
        <span>// for team</span>
        <span>/ for PM</span>
        <span># for squad</span>
      </div>
    </div>
  );
}
