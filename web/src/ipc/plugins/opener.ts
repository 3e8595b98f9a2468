// Web, mail and phone addresses open in the desktop's default handler ("file:" is refused).

import { invoke } from "../transport";

export function openUrl(url: string): Promise<void> {
  return invoke("plugin:opener|open_url", { url });
}

export function revealItemInDir(path: string): Promise<void> {
  return invoke("plugin:opener|reveal_item_in_dir", { path });
}
