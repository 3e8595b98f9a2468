import { beforeEach, describe, expect, it, vi } from "vitest";

type Handler = (e: { event: string; payload: unknown }) => void;
const handlers = new Map<string, Set<Handler>>();
const invoke = vi.fn();
const env = { kind: "native" as "native" | "loopback", token: "t0k", label: "main" };

vi.mock("./transport", () => ({
  invoke: (...a: unknown[]) => invoke(...a),
  listen: async (event: string, h: Handler) => {
    if (!handlers.has(event)) handlers.set(event, new Set());
    handlers.get(event)!.add(h);
    return () => handlers.get(event)!.delete(h);
  },
  transport: () => ({ env }),
}));

const { windowControl } = await import("./shellApi");

function fire(event: string, payload: unknown) {
  for (const h of [...(handlers.get(event) ?? [])]) h({ event, payload });
}

beforeEach(() => {
  handlers.clear();
  invoke.mockReset();
  env.kind = "native";
});

describe("window control over the shell's window plugin", () => {
  it("resolves a creation on its own created notification and stops listening", async () => {
    invoke.mockImplementation(async () => {
      fire("window-created", { label: "someone-else" });
      queueMicrotask(() => fire("window-created", { label: "palette" }));
    });
    await windowControl.create("palette", { url: "/?window=palette", title: "ZPK Palette", width: 400, height: 500 });
    expect(invoke).toHaveBeenCalledWith("plugin:webview|create_webview_window", {
      options: { label: "palette", url: "/?window=palette", title: "ZPK Palette", width: 400, height: 500 },
    });
    expect(handlers.get("window-created")?.size).toBe(0);
    expect(handlers.get("window-creation-failed")?.size).toBe(0);
  });

  it("rejects with the failure text of its own label", async () => {
    invoke.mockImplementation(async () => {
      queueMicrotask(() => fire("window-creation-failed", { label: "minimap", error: "no display" }));
    });
    await expect(windowControl.create("minimap", { url: "/?window=minimap", title: "", width: 1, height: 1 })).rejects.toBe(
      "no display",
    );
  });

  it("opens a browser page for the window in the loopback backend", async () => {
    env.kind = "loopback";
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    invoke.mockImplementation(async () => queueMicrotask(() => fire("window-created", { label: "ipctest" })));
    await windowControl.create("ipctest", { url: "/?window=ipctest", title: "IPC Latency Test", width: 520, height: 480 });
    expect(open).toHaveBeenCalledWith(
      `${window.location.origin}/?window=ipctest#token=t0k&label=ipctest`,
      "ipctest",
      "popup,width=520,height=480",
    );
  });

  it("destroys the window after a close request unless the handler prevents it", async () => {
    invoke.mockResolvedValue(undefined);
    let prevent = true;
    const handler = vi.fn((r: { preventDefault(): void }) => {
      if (prevent) r.preventDefault();
    });
    await windowControl.onCloseRequested("main", handler);
    fire("window-close-requested", { label: "palette" });
    fire("window-close-requested", { label: "main" });
    await vi.waitFor(() => expect(handler).toHaveBeenCalledTimes(1));
    expect(invoke).not.toHaveBeenCalled();
    prevent = false;
    fire("window-close-requested", { label: "main" });
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith("plugin:window|destroy", { label: "main" }));
  });
});
