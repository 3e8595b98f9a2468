import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createChatStore } from "./chatStore";
import type { NotificationTones } from "./notificationTones";
import { PlayModeChatWindow } from "./PlayModeChatWindow";

afterEach(cleanup);

describe("play-mode chat window", () => {
  it("completes a targeted command with Tab and submits the line", () => {
    const store = createChatStore(null);
    const onSubmit = vi.fn();
    render(<PlayModeChatWindow store={store} onSubmit={onSubmit} />);
    const input = screen.getByTestId("chat-input") as HTMLInputElement;
    fireEvent.change(input, { target: { value: ":bob:*ki" } });
    expect(screen.getByTestId("chat-suggestions").textContent).toContain("*kick");
    fireEvent.keyDown(input, { key: "Tab" });
    expect(input.value).toBe(":bob:*kill ");
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledWith(":bob:*kill ");
    expect(store.getState().commandHistory).toEqual([":bob:*kill "]);
    expect(input.value).toBe("");
  });

  it("turns :: into the reply form, encodes emoji and filters by tab", () => {
    const store = createChatStore(null);
    store.getState().setLastPMSender("Bob");
    store.getState().addChatMessage({ message: "Ace> hi", type: "public" });
    store.getState().addChatMessage({ message: "Ace> push", type: "team" });
    render(<PlayModeChatWindow store={store} onSubmit={vi.fn()} />);
    const input = screen.getByTestId("chat-input") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "::" } });
    expect(input.value).toBe(":Bob:");
    fireEvent.change(input, { target: { value: "gg %fire%" } });
    expect(input.value).toBe("gg 🔥");
    fireEvent.click(screen.getByText("Team"));
    expect(screen.queryByText("Ace> hi")).toBeNull();
    expect(screen.getByText("Ace> push")).toBeTruthy();
  });

  it("plays the tone of each new message kind except private ones, unless sounds are off", () => {
    const store = createChatStore(null);
    const play = vi.fn(() => true);
    const tones = { play } as unknown as NotificationTones;
    store.getState().addChatMessage({ message: "old", type: "public" });
    render(<PlayModeChatWindow store={store} onSubmit={vi.fn()} tones={tones} />);
    expect(play).not.toHaveBeenCalled();
    act(() => void store.getState().addChatMessage({ message: "hi", type: "team" }));
    act(() => void store.getState().addChatMessage({ message: "psst", type: "private" }));
    act(() => store.getState().updateSettings({ notificationSounds: false }));
    act(() => void store.getState().addChatMessage({ message: "again", type: "team" }));
    expect(play.mock.calls).toEqual([["team", 0.5]]);
  });
});

describe("chat window frame", () => {
  it("moves by its top bar, resizes within the limits, collapses and docks", () => {
    localStorage.clear();
    const store = createChatStore(null);
    render(<PlayModeChatWindow store={store} onSubmit={vi.fn()} />);
    fireEvent.pointerDown(screen.getByTestId("chat-topbar"), { button: 0, clientX: 10, clientY: 10 });
    fireEvent.pointerMove(window, { clientX: 60, clientY: 110 });
    fireEvent.pointerUp(window);
    expect(store.getState().settings.position).toEqual({ x: 50, y: 100 });
    fireEvent.pointerDown(screen.getByTestId("chat-edge-right"), { button: 0, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(window, { clientX: 2000, clientY: 0 });
    fireEvent.pointerUp(window);
    expect(store.getState().settings.size).toEqual({ width: 800, height: 200 });
    fireEvent.click(screen.getByTitle("Collapse"));
    expect(screen.queryByTestId("chat-list")).toBeNull();
    fireEvent.click(screen.getByTitle("Dock left"));
    expect(store.getState().settings.dock).toBe("left");
    expect(store.getState().settings.position.x).toBe(0);
    expect(localStorage.getItem("hud-dock-side")).toBe("left");
  });

  it("inserts picked emoji, hides filtered kinds and keeps its settings", () => {
    const storage = new Map<string, string>();
    const kv = { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v), removeItem: (k: string) => void storage.delete(k) };
    const store = createChatStore(kv);
    store.getState().addChatMessage({ message: "Ace> hi", type: "public" });
    store.getState().addChatMessage({ message: "Bot joined", type: "join" });
    render(<PlayModeChatWindow store={store} onSubmit={vi.fn()} />);
    fireEvent.click(screen.getByTitle("Emoji picker"));
    fireEvent.click(screen.getByText("Objects"));
    fireEvent.click(screen.getByTitle("%rocket%"));
    expect((screen.getByTestId("chat-input") as HTMLInputElement).value).toBe("🚀");
    fireEvent.click(screen.getByTitle("Chat Settings"));
    fireEvent.click(screen.getByLabelText("Entering / Leaving"));
    expect(screen.queryByText("Bot joined")).toBeNull();
    fireEvent.click(screen.getByText("Hide all"));
    expect(screen.getByText("No messages yet...")).toBeTruthy();
    expect(createChatStore(kv).getState().settings.hiddenKinds).toContain("public");
  });
});
