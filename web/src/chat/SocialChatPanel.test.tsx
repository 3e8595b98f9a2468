import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createChatStore } from "./chatStore";
import { channelTag, socialMessages } from "./socialChat";
import { SocialChatPanel } from "./SocialChatPanel";

afterEach(cleanup);

describe("social chat rules", () => {
  it.each([
    [{ type: "channel", message: ";alpha;hello" }, "ALPHA"],
    [{ type: "channel", message: "[beta] Ace: hi" }, "BETA"],
    [{ type: "channel", message: "plain" }, "CH"],
    [{ type: "public", message: ";alpha;x" }, undefined],
  ])("tags %j as %s", (m, tag) => {
    expect(channelTag(m)).toBe(tag);
  });

  it("shows system, feedback, arena and notification kinds under the system tab", () => {
    const all = ["system", "feedback", "arena", "notification", "public", "join"].map((type, id) => ({ id, type, message: type, timestamp: 0 }));
    expect(socialMessages(all, "system", []).map((m) => m.type)).toEqual(["system", "feedback", "arena", "notification"]);
    expect(socialMessages(all, "all", ["join", "arena"]).map((m) => m.type)).toEqual(["system", "feedback", "notification", "public"]);
  });
});

describe("social chat panel", () => {
  it("sends through the interpreter, walks the shared history and clears before leaving on Escape", () => {
    const store = createChatStore(null);
    store.getState().addCommandHistory("?help");
    const onSubmit = vi.fn();
    render(<SocialChatPanel store={store} onSubmit={onSubmit} onClose={vi.fn()} />);
    expect(screen.getByText("No messages yet — press Enter to start chatting")).toBeTruthy();
    const input = screen.getByTestId("social-input") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "gg %fire%" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledWith("gg 🔥");
    expect(store.getState().commandHistory).toEqual(["?help", "gg 🔥"]);
    fireEvent.keyDown(input, { key: "ArrowUp" });
    fireEvent.keyDown(input, { key: "ArrowUp" });
    expect(input.value).toBe("?help");
    fireEvent.keyDown(input, { key: "Escape" });
    expect(input.value).toBe("");
  });

  it("closes on movement keys only in the on-action mode", () => {
    const store = createChatStore(null);
    const onClose = vi.fn();
    render(<SocialChatPanel store={store} onSubmit={vi.fn()} onClose={onClose} />);
    fireEvent.keyDown(window, { code: "KeyW" });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText("Auto-close"));
    fireEvent.keyDown(window, { code: "KeyQ" });
    fireEvent.keyDown(window, { code: "Space" });
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
