import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CloseRequest, WindowControl, WindowCreateOptions } from "../ipc/shellApi";
import { handleMainCloseRequest } from "./mainWindowClose";
import { closePopout, MINIMAP_POPOUT, openPopout, PALETTE_POPOUT, watchPopoutClose, type PopoutDeps } from "./popouts";

/** An in-memory shell: windows by label, a close-request hook per label. */
function fakeShell() {
  const open = new Map<string, WindowCreateOptions>();
  const closeHandlers = new Map<string, (r: CloseRequest) => void | Promise<void>>();
  const geometry = { x: 0, y: 0, width: 0, height: 0, scale: 1 };
  let creation: "report" | "fail" | "silent" = "report";
  const windows: WindowControl = {
    labels: vi.fn(async () => ["main", ...open.keys()]),
    focus: vi.fn(async () => {}),
    create: vi.fn(async (label: string, options: WindowCreateOptions) => {
      if (creation === "silent") return new Promise<void>(() => {});
      if (creation === "fail") throw "a window with that label already exists";
      open.set(label, options);
    }),
    close: vi.fn(async (label: string) => {
      open.delete(label);
    }),
    onCloseRequested: vi.fn(async (label: string, handler: (r: CloseRequest) => void | Promise<void>) => {
      closeHandlers.set(label, handler);
      return () => closeHandlers.delete(label);
    }),
    outerPosition: vi.fn(async () => ({ x: geometry.x, y: geometry.y })),
    outerSize: vi.fn(async () => ({ width: geometry.width, height: geometry.height })),
    scaleFactor: vi.fn(async () => geometry.scale),
  };
  const broadcasts: unknown[][] = [];
  const deps: PopoutDeps = { windows, broadcast: (...m) => void broadcasts.push(m) };
  return {
    deps,
    windows,
    open,
    broadcasts,
    geometry,
    setCreation: (mode: typeof creation) => (creation = mode),
    /** The user closes the window: the request runs, then the window goes unless prevented. */
    async userCloses(label: string) {
      let prevented = false;
      await closeHandlers.get(label)?.({ preventDefault: () => (prevented = true) });
      if (!prevented) open.delete(label);
      return prevented;
    },
  };
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe("pop-out windows", () => {
  it("creates the palette with its defaults and marks it popped out", async () => {
    const shell = fakeShell();
    expect(await openPopout(PALETTE_POPOUT, shell.deps)).toBe("palette");
    expect(shell.open.get("palette")).toEqual({
      url: "/?window=palette",
      title: "ZPK Palette",
      width: 400,
      height: 500,
      minWidth: 300,
      minHeight: 300,
      resizable: true,
      decorations: true,
      focus: true,
    });
    expect(localStorage.getItem("palette_is_popped_out")).toBe("true");
    expect(shell.broadcasts).toEqual([["POPOUT_STATE_CHANGED", true]]);
  });

  it("focuses an open pop-out instead of creating a second one", async () => {
    const shell = fakeShell();
    await openPopout(PALETTE_POPOUT, shell.deps);
    await openPopout(PALETTE_POPOUT, shell.deps);
    expect(shell.windows.create).toHaveBeenCalledTimes(1);
    expect(shell.windows.focus).toHaveBeenCalledWith("palette");
  });

  it("reopens where and as large as it was closed, in logical pixels", async () => {
    const shell = fakeShell();
    await openPopout(MINIMAP_POPOUT, shell.deps);
    expect(shell.broadcasts).toEqual([["MINIMAP_POPOUT_STATE_CHANGED", true], ["REQUEST_SYNC"]]);
    await watchPopoutClose(MINIMAP_POPOUT, shell.deps); // what the pop-out's page does when it starts
    Object.assign(shell.geometry, { x: 300, y: 120, width: 640, height: 560, scale: 2 });
    expect(await shell.userCloses("minimap")).toBe(false);
    expect(JSON.parse(localStorage.getItem("minimap_window_pos")!)).toEqual({ x: 150, y: 60, width: 320, height: 280 });
    expect(localStorage.getItem("minimap_is_popped_out")).toBe("false");

    await openPopout(MINIMAP_POPOUT, shell.deps);
    expect(shell.open.get("minimap")).toMatchObject({ x: 150, y: 60, width: 320, height: 280, minWidth: 200 });
  });

  it("gives up after 5 s when creation never reports back", async () => {
    vi.useFakeTimers();
    const shell = fakeShell();
    shell.setCreation("silent");
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const pending = openPopout(PALETTE_POPOUT, shell.deps);
    await vi.advanceTimersByTimeAsync(4999);
    expect(logged).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(await pending).toBeNull();
    expect(logged).toHaveBeenCalledWith("[PaletteSync] Failed to create palette window:", "Window creation timeout");
    expect(localStorage.getItem("palette_is_popped_out")).toBeNull();
  });

  it("logs a creation failure with its text and returns null", async () => {
    const shell = fakeShell();
    shell.setCreation("fail");
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(await openPopout(MINIMAP_POPOUT, shell.deps)).toBeNull();
    expect(logged).toHaveBeenCalledWith(
      "[PaletteSync] Failed to create minimap window:",
      "a window with that label already exists",
    );
  });

  it("closing corrects a stale flag even when no window is open", async () => {
    const shell = fakeShell();
    localStorage.setItem("palette_is_popped_out", "true");
    await closePopout(PALETTE_POPOUT, shell.deps);
    expect(shell.windows.close).not.toHaveBeenCalled();
    expect(localStorage.getItem("palette_is_popped_out")).toBe("false");
  });
});

describe("main window close request", () => {
  it("keeps every window open when the user cancels over unsaved maps", async () => {
    const shell = fakeShell();
    await openPopout(PALETTE_POPOUT, shell.deps);
    const ask = vi.fn(async () => false);
    let prevented = false;
    await handleMainCloseRequest(
      { preventDefault: () => (prevented = true) },
      { windows: shell.windows, ask, unsavedMapNames: () => ["trench.lvl", "dunes.map"] },
    );
    expect(prevented).toBe(true);
    expect(ask).toHaveBeenCalledWith(
      "You have unsaved changes in: trench.lvl, dunes.map\n\nAre you sure you want to close without saving?",
      { title: "Unsaved Changes", kind: "warning", okLabel: "Close Without Saving", cancelLabel: "Cancel" },
    );
    expect(shell.windows.close).not.toHaveBeenCalled();
  });

  it("closes every other window first, going on past failures", async () => {
    const shell = fakeShell();
    await openPopout(PALETTE_POPOUT, shell.deps);
    await openPopout(MINIMAP_POPOUT, shell.deps);
    vi.mocked(shell.windows.close).mockRejectedValueOnce("window is busy");
    let prevented = false;
    const ask = vi.fn(async () => true);
    await handleMainCloseRequest(
      { preventDefault: () => (prevented = true) },
      { windows: shell.windows, ask, unsavedMapNames: () => [] },
    );
    expect(prevented).toBe(false);
    expect(ask).not.toHaveBeenCalled();
    expect(vi.mocked(shell.windows.close).mock.calls.map((c) => c[0])).toEqual(["palette", "minimap"]);
  });
});
