// The chat store of the play-mode chat window: message history (bounded, stored in chunks),
// the input's command history and the window's settings.
import { createStore } from "zustand/vanilla";
import { ChatHistory, pushDistinct, type ChatMessage, type KeyValueStorage } from "./chatHistory";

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
};

function browserStorage(): KeyValueStorage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

export function createChatStore(storage: KeyValueStorage | null = browserStorage() ?? null, now: () => number = Date.now) {
  const history = new ChatHistory(storage ?? undefined);
  return createStore<ChatState>()((set) => ({
    messages: history.all().slice(),
    commandHistory: [],
    lastPMSender: "",
    settings: DEFAULT_CHAT_SETTINGS,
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
    updateSettings(patch) {
      set((s) => ({ settings: { ...s.settings, ...patch } }));
    },
  }));
}

export type ChatStore = ReturnType<typeof createChatStore>;

let shared: ChatStore | undefined;
export function chatStore(): ChatStore {
  shared ??= createChatStore();
  return shared;
}
