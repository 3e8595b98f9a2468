// The chat history of the play-mode chat window and the line history of the input. The
// history keeps the newest 50000 messages and is stored in bounded chunks, so one new
// message rewrites at most one small record; a refused write (quota) is reported once.

export type ChatKind =
  | "public" | "team" | "private" | "squad" | "channel" | "arena" | "join" | "kill" | "system"
  | "feedback" | "notification";

export interface ChatMessage {
  id: number;
  message: string;
  timestamp: number;
  type: ChatKind | string;
  color?: string;
  action?: { id: string; done?: boolean };
  bong?: string;
}

export const MAX_CHAT_MESSAGES = 50000;
export const MAX_COMMAND_HISTORY = 100;
export const CHUNK_SIZE = 250;

export const CHANNEL_COLOURS: Readonly<Record<string, string>> = {
  public: "#00e0e0",
  team: "#facc15",
  private: "#4ade80",
  squad: "#c084fc",
  channel: "#ca8a04",
  arena: "#86efac",
  join: "#cc88ff",
  kill: "#ff4444",
  system: "#f87171",
  feedback: "#60a5fa",
  notification: "#9333ea",
};

export function colourOf(message: Pick<ChatMessage, "type" | "color">): string {
  return message.color ?? CHANNEL_COLOURS[message.type] ?? "#d1d5db";
}

/** Adds `line` as the most recent entry of a history of distinct lines capped at `cap`. */
export function pushDistinct(history: readonly string[], line: string, cap = MAX_COMMAND_HISTORY): string[] {
  const next = history.filter((entry) => entry !== line);
  next.push(line);
  return next.length > cap ? next.slice(next.length - cap) : next;
}

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

const INDEX_KEY = "chat-history-index";
const chunkKey = (n: number) => `chat-history-chunk-${n}`;

interface ChunkIndex {
  first: number;
  last: number;
  nextId: number;
}

export class ChatHistory {
  private messages: ChatMessage[] = [];
  private nextId = 1;
  private index: ChunkIndex = { first: 0, last: 0, nextId: 1 };
  private tail: ChatMessage[] = [];
  private quotaReported = false;

  constructor(
    private readonly storage: KeyValueStorage | undefined,
    private readonly report: (text: string) => void = (text) => console.warn(text),
  ) {
    this.load();
  }

  all(): readonly ChatMessage[] {
    return this.messages;
  }

  add(entry: Omit<ChatMessage, "id" | "timestamp"> & { timestamp?: number }, now = Date.now()): ChatMessage {
    const message: ChatMessage = { ...entry, id: this.nextId++, timestamp: entry.timestamp ?? now };
    this.messages.push(message);
    if (this.messages.length > MAX_CHAT_MESSAGES) this.messages.splice(0, this.messages.length - MAX_CHAT_MESSAGES);
    this.persist(message);
    return message;
  }

  clear(): void {
    this.messages = [];
    if (!this.storage) return;
    for (let n = this.index.first; n <= this.index.last; n++) this.safeRemove(chunkKey(n));
    this.index = { first: 0, last: 0, nextId: this.nextId };
    this.tail = [];
    this.write(INDEX_KEY, this.index);
  }

  private persist(message: ChatMessage): void {
    if (!this.storage) return;
    if (this.tail.length >= CHUNK_SIZE) {
      this.index.last += 1;
      this.tail = [];
    }
    this.tail.push(message);
    this.index.nextId = this.nextId;
    // Chunks wholly older than the newest MAX_CHAT_MESSAGES are dropped.
    const keep = Math.ceil(MAX_CHAT_MESSAGES / CHUNK_SIZE) + 1;
    while (this.index.last - this.index.first + 1 > keep) {
      this.safeRemove(chunkKey(this.index.first));
      this.index.first += 1;
    }
    if (this.write(chunkKey(this.index.last), this.tail)) this.write(INDEX_KEY, this.index);
  }

  private write(key: string, value: unknown): boolean {
    try {
      this.storage?.setItem(key, JSON.stringify(value));
      return true;
    } catch {
      if (!this.quotaReported) {
        this.quotaReported = true;
        this.report("[Chat] the chat history could not be stored (storage full); new messages are kept for this session only");
      }
      return false;
    }
  }

  private safeRemove(key: string): void {
    try {
      this.storage?.removeItem(key);
    } catch {
      // an entry that cannot be removed is dropped at the next load
    }
  }

  private load(): void {
    if (!this.storage) return;
    let index: ChunkIndex | undefined;
    try {
      const raw = this.storage.getItem(INDEX_KEY);
      if (raw) index = JSON.parse(raw) as ChunkIndex;
    } catch {
      this.report("[Chat] the stored chat history is not readable; it starts empty");
    }
    if (!index || !Number.isInteger(index.first) || !Number.isInteger(index.last) || index.last < index.first) return;
    const loaded: ChatMessage[] = [];
    for (let n = index.first; n <= index.last; n++) {
      try {
        const chunk = JSON.parse(this.storage.getItem(chunkKey(n)) ?? "[]") as unknown;
        if (Array.isArray(chunk)) {
          for (const m of chunk) if (m && typeof m.message === "string" && typeof m.id === "number") loaded.push(m as ChatMessage);
          if (n === index.last) this.tail = chunk as ChatMessage[];
        }
      } catch {
        this.report(`[Chat] a stored chat history chunk is not readable; it is skipped`);
      }
    }
    this.messages = loaded.slice(Math.max(0, loaded.length - MAX_CHAT_MESSAGES));
    this.index = index;
    const lastId = this.messages.length ? this.messages[this.messages.length - 1].id : 0;
    this.nextId = Math.max(index.nextId || 1, lastId + 1);
  }
}
