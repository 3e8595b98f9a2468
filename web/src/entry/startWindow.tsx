// The entry of every window: picks the root by the page's query, loads it lazily and renders it.
// The bot host and the bot inspector report boot failures to the main window.
import type { ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { errorText } from "../lib/errorText";
import { windowRole, type WindowRole } from "./windowRole";

export type RootModule = { default: ComponentType };
export type RootLoader = () => Promise<RootModule>;
export type EmitFn = (event: string, payload?: unknown) => Promise<void>;

export interface EntryDeps {
  search: string;
  rootElement: HTMLElement;
  /** Root modules by role; a role whose root is not part of this build has none. */
  loaders: Partial<Record<WindowRole, RootLoader>>;
  /** Loads the event module for the boot-error relays. */
  loadEmit: () => Promise<EmitFn>;
  /** Runs before the root of a main, pop-out or test window loads. */
  beforeRoot?: (role: WindowRole) => void;
  target?: Window;
}

const BOOT_ERROR_EVENT = "bot-host:booterr";

function loadRoot(deps: EntryDeps, role: WindowRole): Promise<RootModule> {
  const loader = deps.loaders[role];
  return loader ? loader() : Promise.reject(new Error(`no root for the window "${role}" in this build`));
}

function render(deps: EntryDeps, module: RootModule): void {
  const Root = module.default;
  createRoot(deps.rootElement).render(<Root />);
}

/** Relays uncaught errors and unhandled rejections of the page through `report`. */
function installBootRelays(target: Window, report: (text: string) => void): void {
  target.addEventListener("error", (e: ErrorEvent) => {
    report(`${e.message} @ ${e.filename}:${e.lineno}`);
  });
  target.addEventListener("unhandledrejection", (e: PromiseRejectionEvent) => {
    report(`unhandled rejection: ${errorText(e.reason)}`);
  });
}

async function startBotHost(deps: EntryDeps, target: Window): Promise<void> {
  let emit: EmitFn | null = null;
  try {
    emit = await deps.loadEmit();
    const relay = emit;
    installBootRelays(target, (text) => void relay(BOOT_ERROR_EVENT, text).catch(() => {}));
  } catch (err) {
    console.error("[BotHostBoot] error relay unavailable:", err);
  }
  try {
    render(deps, await loadRoot(deps, "bothost"));
  } catch (err) {
    console.error("[BotHostBoot] failed to load runner:", err);
    await emit?.(BOOT_ERROR_EVENT, `runner import failed: ${errorText(err)}`).catch(() => {});
  }
}

async function startBotInspector(deps: EntryDeps, target: Window): Promise<void> {
  target.document.body.style.background = "#101216";
  let emit: EmitFn | null = null;
  const show = (text: string) => {
    // Shown as text: an error message may hold anything.
    const pre = target.document.createElement("pre");
    Object.assign(pre.style, { color: "#f87171", fontFamily: "monospace", fontSize: "12px", padding: "12px", whiteSpace: "pre-wrap" });
    pre.textContent = `bot-inspector boot failed:\n${text}`;
    target.document.body.appendChild(pre);
    emit?.(BOOT_ERROR_EVENT, `[bot-inspector] ${text}`).catch(() => {});
  };
  try {
    emit = await deps.loadEmit();
  } catch {
    // the page still shows what failed
  }
  installBootRelays(target, show);
  try {
    render(deps, await loadRoot(deps, "botinspect"));
  } catch (err) {
    show(errorText(err));
  }
}

export async function startWindow(deps: EntryDeps): Promise<WindowRole> {
  const target = deps.target ?? window;
  const role = windowRole(deps.search);
  switch (role) {
    case "bothost":
      await startBotHost(deps, target);
      break;
    case "botinspect":
      await startBotInspector(deps, target);
      break;
    default:
      deps.beforeRoot?.(role);
      try {
        render(deps, await loadRoot(deps, role));
      } catch (err) {
        // The window stays blank; the rest of the application is unaffected.
        console.error(`[Entry] failed to load the ${role} window:`, err);
      }
  }
  return role;
}
