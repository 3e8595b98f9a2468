// Which root a window shows, chosen by the page's "window" query key.

export type WindowRole = "main" | "palette" | "minimap" | "ipctest" | "bothost" | "botinspect";

const ROLES: readonly WindowRole[] = ["palette", "minimap", "ipctest", "bothost", "botinspect"];

export function windowRole(search: string): WindowRole {
  const value = new URLSearchParams(search).get("window");
  return ROLES.find((r) => r === value) ?? "main";
}

export function wantsDebugConsole(search: string): boolean {
  return new URLSearchParams(search).has("debug");
}

/** Every page keeps error output only. */
export function silenceConsole(target: Pick<Console, "log" | "debug" | "warn">): void {
  const quiet = () => {};
  target.log = quiet;
  target.debug = quiet;
  target.warn = quiet;
}
