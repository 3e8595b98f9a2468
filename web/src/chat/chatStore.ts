// The chat store of the play-mode chat window: message history (bounded, stored in chunks),
// the input's command history and the window's settings.
import { createStore } from "zustand/vanilla";
import { ChatHistory, pushDistinct, type ChatMessage, type KeyValueStorage } from "./chatHistory";
import { isRecord } from "../stores/persisted";

export interface ChatWindowSettings {
  position: { x: number; y: number };
  size: { width: number; height: number };
  collapsed: boolean;
  opacity: number;
  textOpacity: number;
  fontSize: number;
  timestamps: "off" | "dynamic" | "always";
  notificationSounds: boolean;
  notificationVolume: number;
  embeds: boolean;
  /** Addresses used to recognise and embed linked videos; empty = no embeds at all. */
  videoHost: string;
  videoShortHost: string;
  videoEmbedBase: string;
  dock: "none" | "left" | "right";
  lineHeight: number;
  letterSpacing: number;
  wrap: boolean;
  pmSound: boolean;
  animation: "instant" | "typewriter" | "fade" | "both";
  granularity: "letter" | "word";
  speed: "slow" | "medium" | "fast" | "instant";
  /** Message kinds hidden by the "Show Messages" check boxes. */
  hiddenKinds: string[];
  /** The camera's look-ahead, percent (0..100) of half the smaller screen side. */
  viewOffsetPercent: number;
  viewOffsetPresets: number[];
  /** How fast the camera follows the look-ahead (1..20). */
  viewAdjustSpeed: number;
  /** Width of the social chat panel, percent of the window. */
  socialWidth: number;
  socialAutoClose: "on-action" | "manual";
}

export interface ChatState {
  messages: readonly ChatMessage[];
  commandHistory: string[];
  lastPMSender: string;
  settings: ChatWindowSettings;
  addChatMessage(entry: Omit<ChatMessage, "id" | "timestamp">): ChatMessage;
  addCommandHistory(line: string): void;
  setLastPMSender(name: string): void;
  clearChat(): void;
  updateSettings(patch: Partial<ChatWindowSettings>): void;
  /** The camera's look-ahead, clamped to 0..100. */
  setViewOffsetPercent(percent: number): void;
}

export const DEFAULT_CHAT_SETTINGS: ChatWindowSettings = {
  position: { x: 16, y: -1 },
  size: { width: 320, height: 200 },
  collapsed: false,
  opacity: 0.75,
  textOpacity: 1,
  fontSize: 13,
  timestamps: "off",
  notificationSounds: true,
  notificationVolume: 0.5,
  embeds: false,
  videoHost: "",
  videoShortHost: "",
  videoEmbedBase: "",
  dock: "none",
  lineHeight: 1,
  letterSpacing: 0,
  wrap: true,
  pmSound: false,
  animation: "instant",
  granularity: "letter",
  speed: "medium",
  hiddenKinds: [],
  viewOffsetPercent: 0,
  viewOffsetPresets: [0, 65, 80, 95],
  viewAdjustSpeed: 8,
  socialWidth: 30,
  socialAutoClose: "manual",
};

export const SETTINGS_KEY = "playmode-chat-settings";

/** Stored settings over the defaults; values of the wrong type keep their default. */
export function readChatSettings(storage: KeyValueStorage | null): ChatWindowSettings {
  let raw: unknown;
  try {
    raw = JSON.parse(storage?.getItem(SETTINGS_KEY) ?? "null");
  } catch {
    raw = null;
  }
  if (!isRecord(raw)) return DEFAULT_CHAT_SETTINGS;
  const out: Record<string, unknown> = { ...DEFAULT_CHAT_SETTINGS };
  for (const [k, d] of Object.entries(DEFAULT_CHAT_SETTINGS)) {
    const v = raw[k];
    if (v === undefined || typeof v !== typeof d || Array.isArray(v) !== Array.isArray(d)) continue;
    out[k] = v;
  }
  const s = out as unknown as ChatWindowSettings;
  return { ...s, size: clampChatSize(s.size), viewOffsetPercent: clampOr(s.viewOffsetPercent, 0, 100, 0), viewAdjustSpeed: clampOr(s.viewAdjustSpeed, 1, 20, 8) };
}

const clampOr = (v: number, lo: number, hi: number, fallback: number) => (Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : fallback);

export const CHAT_SIZE_LIMITS = { minWidth: 200, maxWidth: 800, minHeight: 100, maxHeight: 600 } as const;

export function clampChatSize(size: { width: number; height: number }): { width: number; height: number } {
  const L = CHAT_SIZE_LIMITS;
  const w = Number.isFinite(size?.width) ? size.width : 320;
  const h = Number.isFinite(size?.height) ? size.height : 200;
  return { width: Math.min(L.maxWidth, Math.max(L.minWidth, w)), height: Math.min(L.maxHeight, Math.max(L.minHeight, h)) };
}

function browserStorage(): KeyValueStorage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export function createChatStore(storage: KeyValueStorage | null = browserStorage() ?? null, now: () => number = Date.now) {
  const history = new ChatHistory(storage ?? undefined);
  const store = createStore<ChatState>()((set) => ({
    messages: history.all().slice(),
    commandHistory: [],
    lastPMSender: "",
    settings: readChatSettings(storage),
    addChatMessage(entry) {
      const message = history.add(entry, now());
      set({ messages: history.all().slice() });
      return message;
    },
    addCommandHistory(line) {
      set((s) => ({ commandHistory: pushDistinct(s.commandHistory, line) }));
    },
    setLastPMSender(name) {
      set({ lastPMSender: name });
    },
    clearChat() {
      history.clear();
      set({ messages: [] });
    },
    setViewOffsetPercent(percent) {
      if (Number.isFinite(percent)) store.getState().updateSettings({ viewOffsetPercent: Math.round(Math.min(100, Math.max(0, percent))) });
    },
    updateSettings(patch) {
      set((s) => ({ settings: { ...s.settings, ...patch } }));
      try {
        storage?.setItem(SETTINGS_KEY, JSON.stringify(store.getState().settings));
      } catch {
        // settings that cannot be stored last for this session
      }
    },
  }));
  return store;
}

export type ChatStore = ReturnType<typeof createChatStore>;

let shared: ChatStore | undefined;
export function chatStore(): ChatStore {
  shared ??= createChatStore();
  return shared;
}
