import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { startWindow, type EntryDeps } from "./startWindow";
import { silenceConsole, windowRole } from "./windowRole";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const root = (name: string) => async () => ({ default: () => <p>{name}</p> });

function setup(search: string, overrides: Partial<EntryDeps> = {}) {
  document.body.innerHTML = '<div id="root"></div>';
  const emit = vi.fn(async () => {});
  const deps: EntryDeps = {
    search,
    rootElement: document.getElementById("root")!,
    loaders: { main: root("app root"), ipctest: root("latency test"), palette: root("palette root") },
    loadEmit: async () => emit,
    beforeRoot: vi.fn(),
    ...overrides,
  };
  return { deps, emit };
}

afterEach(() => {
  document.body.innerHTML = "";
  document.body.removeAttribute("style");
});

describe("window roles", () => {
  it.each([
    ["", "main"],
    ["?window=palette", "palette"],
    ["?window=minimap", "minimap"],
    ["?window=ipctest", "ipctest"],
    ["?window=bothost", "bothost"],
    ["?window=botinspect", "botinspect"],
    ["?window=bot-host", "main"],
    ["?window=PALETTE", "main"],
    ["?window=", "main"],
    ["?debug&window=nonsense", "main"],
  ])("%s -> %s", (search, role) => {
    expect(windowRole(search)).toBe(role);
  });

  it("silences log, debug and warn but keeps errors", () => {
    const target = { log: vi.fn(), debug: vi.fn(), warn: vi.fn(), error: vi.fn() };
    const { log, debug, warn, error } = target;
    silenceConsole(target);
    target.log("x");
    target.debug("x");
    target.warn("x");
    expect([log, debug, warn].map((f) => f.mock.calls.length)).toEqual([0, 0, 0]);
    expect(target.error).toBe(error);
  });
});

describe("entry", () => {
  it("shows the application root for a window value it does not know", async () => {
    const { deps } = setup("?window=somewhere-else");
    await act(async () => {
      expect(await startWindow(deps)).toBe("main");
    });
    expect(deps.rootElement.textContent).toBe("app root");
    expect(deps.beforeRoot).toHaveBeenCalledExactlyOnceWith("main");
  });

  it("shows the root of a pop-out window after its own set-up", async () => {
    const { deps } = setup("?window=ipctest");
    await act(async () => {
      await startWindow(deps);
    });
    expect(deps.rootElement.textContent).toBe("latency test");
    expect(deps.beforeRoot).toHaveBeenCalledExactlyOnceWith("ipctest");
  });

  it("leaves a window blank when its root cannot load", async () => {
    const { deps } = setup("?window=minimap");
    vi.spyOn(console, "error").mockImplementation(() => {});
    await act(async () => {
      await startWindow(deps);
    });
    expect(deps.rootElement.innerHTML).toBe("");
  });

  it("reports a bot host whose runner fails to load, and relays later page errors", async () => {
    const { deps, emit } = setup("?window=bothost", {
      loaders: { bothost: () => Promise.reject(new Error("chunk missing")) },
    });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    const target = new EventTarget() as unknown as Window;
    await startWindow({ ...deps, target });
    expect(logged).toHaveBeenCalledWith("[BotHostBoot] failed to load runner:", expect.any(Error));
    expect(emit).toHaveBeenCalledWith("bot-host:booterr", "runner import failed: chunk missing");

    const error = Object.assign(new Event("error"), { message: "boom", filename: "bot.js", lineno: 12 });
    target.dispatchEvent(error);
    const rejection = Object.assign(new Event("unhandledrejection"), { reason: "no socket" });
    target.dispatchEvent(rejection);
    expect(emit).toHaveBeenCalledWith("bot-host:booterr", "boom @ bot.js:12");
    expect(emit).toHaveBeenCalledWith("bot-host:booterr", "unhandled rejection: no socket");
  });

  it("logs when the bot host's error relay cannot load", async () => {
    const { deps } = setup("?window=bothost", { loadEmit: () => Promise.reject(new Error("no events")) });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await startWindow({ ...deps, target: new EventTarget() as unknown as Window });
    expect(logged).toHaveBeenCalledWith("[BotHostBoot] error relay unavailable:", expect.any(Error));
  });

  it("shows a bot inspector boot failure in the page as text and relays it", async () => {
    const { deps, emit } = setup("?window=botinspect", {
      loaders: { botinspect: () => Promise.reject(new Error("<img src=x onerror=alert(1)>")) },
    });
    const target = Object.assign(new EventTarget(), { document }) as unknown as Window;
    await startWindow({ ...deps, target });
    const pre = document.querySelector("pre")!;
    expect(pre.textContent).toBe("bot-inspector boot failed:\n<img src=x onerror=alert(1)>");
    expect(document.querySelector("img")).toBeNull();
    expect(document.body.style.background).toBe("rgb(16, 18, 22)");
    expect(emit).toHaveBeenCalledWith("bot-host:booterr", "[bot-inspector] <img src=x onerror=alert(1)>");
  });
});
