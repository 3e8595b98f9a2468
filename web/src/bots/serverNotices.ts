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
