// Ending or restarting the application.

import { invoke } from "../transport";

export function exit(code = 0): Promise<void> {
  return invoke("plugin:process|exit", { code });
}

export function relaunch(): Promise<void> {
  return invoke("plugin:process|restart");
}
