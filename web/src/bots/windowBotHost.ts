// The bot hosts of this page: the window's own (bot-host window, or the main window's
// fallback) and the main window's remote handle on the bot-host window.
import { AppWindow } from "../ipc/plugins/window";
import { emit, invoke, listen } from "../ipc/transport";
import { createBotHost, type BotHost, type BotWorker } from "./botHost";
import { RemoteBotHost, showBotHostWindow } from "./remoteBotHost";

let own: BotHost | null = null;
let remote: RemoteBotHost | null = null;

export function botHostOfThisWindow(): BotHost {
  own ??= createBotHost({
    invoke: (cmd, args) => invoke(cmd, args),
    createWorker: () => new Worker(new URL("./appWorker.ts", import.meta.url), { type: "module" }) as unknown as BotWorker,
  });
  return own;
}

export function remoteBotHost(): RemoteBotHost {
  remote ??= new RemoteBotHost({
    listen,
    emit,
    windows: {
      exists: async (label) => (await AppWindow.getByLabel(label)) !== null,
      create: async (label, options) => void (await AppWindow.create(label, options)),
      destroy: (label) => new AppWindow(label).destroy(),
    },
    loadFallback: async () => botHostOfThisWindow(),
  });
  return remote;
}

/** The roster's "inspector ↗" action. */
export function openBotHostWindow(): Promise<void> {
  return showBotHostWindow({
    exists: async (label) => (await AppWindow.getByLabel(label)) !== null,
    innerHeight: async (label) => (await new AppWindow(label).innerSize()).height,
    scaleFactor: (label) => new AppWindow(label).scaleFactor(),
    resize: (label, width, height) => invoke("plugin:window|set_size", { label, value: { Logical: { width, height } } }),
    show: (label) => new AppWindow(label).show(),
    focus: (label) => new AppWindow(label).setFocus(),
  });
}
