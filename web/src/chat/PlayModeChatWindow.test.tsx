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
