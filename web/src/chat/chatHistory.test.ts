import { describe, expect, it, vi } from "vitest";
import { ChatHistory, CHUNK_SIZE, MAX_CHAT_MESSAGES, colourOf, pushDistinct, type KeyValueStorage } from "./chatHistory";

class MemoryStorage implements KeyValueStorage {
  data = new Map<string, string>();
  writes = 0;
  full = false;
  getItem(key: string) {
    return this.data.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.full) throw new DOMException("quota", "QuotaExceededError");
    this.writes++;
    this.data.set(key, value);
  }
  removeItem(key: string) {
    this.data.delete(key);
  }
}

describe("chat history", () => {
  it("drops the oldest message with the 50001st and keeps that after reloading", () => {
    const storage = new MemoryStorage();
    const history = new ChatHistory(storage);
    for (let i = 1; i <= MAX_CHAT_MESSAGES + 1; i++) history.add({ message: `m${i}`, type: "public" }, i);
    expect(history.all()).toHaveLength(MAX_CHAT_MESSAGES);
    expect(history.all()[0].message).toBe("m2");
    const reloaded = new ChatHistory(storage);
    expect(reloaded.all()).toHaveLength(MAX_CHAT_MESSAGES);
    expect(reloaded.all()[0].message).toBe("m2");
    expect(reloaded.add({ message: "next", type: "public" }).id).toBe(MAX_CHAT_MESSAGES + 2);
    const largest = Math.max(...[...storage.data.values()].map((v) => v.length));
    expect(largest).toBeLessThan(CHUNK_SIZE * 200);
  });

  it("reports a refused write once and keeps the messages in memory", () => {
    const storage = new MemoryStorage();
    const report = vi.fn();
    const history = new ChatHistory(storage, report);
    storage.full = true;
    history.add({ message: "a", type: "public" });
    history.add({ message: "b", type: "public" });
    expect(report).toHaveBeenCalledTimes(1);
    expect(history.all().map((m) => m.message)).toEqual(["a", "b"]);
  });

  it("starts empty and reports an unreadable stored index", () => {
    const storage = new MemoryStorage();
    storage.data.set("chat-history-index", "{not json");
    const report = vi.fn();
    expect(new ChatHistory(storage, report).all()).toEqual([]);
    expect(report).toHaveBeenCalledOnce();
  });

  it("colours by channel with an override and a fallback", () => {
    expect(colourOf({ type: "team" })).toBe("#facc15");
    expect(colourOf({ type: "team", color: "#123456" })).toBe("#123456");
    expect(colourOf({ type: "whatever" })).toBe("#d1d5db");
  });
});

describe("command history", () => {
  it("keeps 100 distinct lines, most recent last", () => {
    let history: string[] = [];
    for (let i = 0; i < 150; i++) history = pushDistinct(history, `line ${i}`);
    expect(history).toHaveLength(100);
    expect(history[0]).toBe("line 50");
    history = pushDistinct(history, "line 60");
    expect(history).toHaveLength(100);
    expect(history[99]).toBe("line 60");
    expect(history.filter((l) => l === "line 60")).toHaveLength(1);
  });
});
