// What a bot reads from the zone's chat and arena messages: anti-warp notices, round and series
// broadcasts, and items the zone hands it.

export type ServerNotice =
  | { kind: "antiwarp" }
  | { kind: "round"; round: number; of: number }
  | { kind: "seriesDone" }
  | { kind: "itemAdded"; itemName: string };

export function readServerNotice(message: string): ServerNotice | null {
  if (/antiwarp/i.test(message)) return { kind: "antiwarp" };
  const round = /Round (\d+)\/(\d+) - Location:/.exec(message);
  if (round) return { kind: "round", round: Number(round[1]), of: Number(round[2]) };
  if (/Game Mode completed|WINS THE SERIES/.test(message)) return { kind: "seriesDone" };
  const added = /^(.+?) has been added to your inventory/.exec(message.trim());
  if (added) return { kind: "itemAdded", itemName: added[1].trim() };
  return null;
}

const ANTIWARP_MS = 2500;

export interface NoticeState {
  antiWarpUntilMs: number;
  lastRoundMs: number;
  seriesDoneMs: number;
  inventoryHeld: Map<number, number>;
}

/** Applies a chat or arena message to the body's state; `items` names the zone's items. */
export function applyServerNotice(state: NoticeState, message: string, items: Iterable<{ id: number; name: unknown }>, nowMs: number): void {
  const notice = readServerNotice(message);
  if (!notice) return;
  if (notice.kind === "antiwarp") state.antiWarpUntilMs = nowMs + ANTIWARP_MS;
  else if (notice.kind === "round") state.lastRoundMs = nowMs;
  else if (notice.kind === "seriesDone") state.seriesDoneMs = nowMs;
  else {
    const wanted = notice.itemName.toLowerCase();
    for (const item of items) {
      if (String(item.name).toLowerCase() !== wanted) continue;
      state.inventoryHeld.set(item.id, (state.inventoryHeld.get(item.id) ?? 0) + 1);
      return;
    }
  }
}
