// The chat's item commands: "?buy", "?sell", "?drop", "?wipeinventory" and "?wipecharacter".
// Each answers feedback lines; the buying rules themselves are the caller's (connected or offline).
import type { Item } from "../formats/itm";

export interface ItemCommandEnv {
  items(): readonly Item[];
  held(itemId: number): number;
  /** Buys `quantity` (connected: requests, offline: applied); the lines to show. */
  buy(item: Item, quantity: number): string[];
  sell(item: Item, quantity: number): string[];
  drop(item: Item, quantity: number): string[];
  spectating(): boolean;
  /** Back to the vehicle's innate items. */
  wipeInventory(): void;
  /** Cash, bounty and experience to zero. */
  wipeScore(): void;
  /** "?buy" alone opens the store; the lines to show. */
  openStore?(): string[];
}

export interface ItemRequest {
  name: string;
  /** A count, "#N" (fill up to N), "#max", "*" or "#all". */
  amount: string;
}

const norm = (s: unknown) => String(s ?? "").trim().toLowerCase();

/** Comma-separated "item[:amount]" pairs; empty names are skipped. */
export function parseItemRequests(args: string): ItemRequest[] {
  return args
    .split(",")
    .map((part) => {
      const at = part.lastIndexOf(":");
      return at < 0 ? { name: part.trim(), amount: "" } : { name: part.slice(0, at).trim(), amount: part.slice(at + 1).trim() };
    })
    .filter((r) => r.name !== "");
}

/** The item of that exact name (trimmed, case-insensitive), else, unless `exactOnly`, the first whose name starts with it. */
export function findItem(items: readonly Item[], name: string, exactOnly = false): Item | undefined {
  const wanted = norm(name);
  return items.find((i) => norm(i.name) === wanted) ?? (exactOnly ? undefined : items.find((i) => norm(i.name).startsWith(wanted)));
}

/** How many a "?buy" amount asks for; "#N" and "#max" fill up to a count (at least 0). */
export function buyQuantity(item: Item, amount: string, held: number): number | undefined {
  const a = amount.trim().toLowerCase();
  if (a === "") return 1;
  if (a === "#max") {
    const max = Number(item.maxAllowed) || 0;
    return max > 0 ? Math.max(0, max - held) : 1;
  }
  const fill = /^#(\d+)$/.exec(a);
  if (fill) return Math.max(0, Number(fill[1]) - held);
  return /^\d+$/.test(a) && Number(a) > 0 ? Number(a) : undefined;
}

function plainQuantity(amount: string): number | undefined {
  const a = amount.trim();
  if (a === "") return 1;
  return /^\d+$/.test(a) && Number(a) > 0 ? Number(a) : undefined;
}

export function buyCommand(args: string, env: ItemCommandEnv): string[] {
  const requests = parseItemRequests(args);
  if (requests.length === 0) return env.openStore ? env.openStore() : ["Usage: ?buy <item:qty|#N|#max,...>"];
  const out: string[] = [];
  for (const r of requests) {
    const item = findItem(env.items(), r.name);
    if (!item) {
      out.push(`Unknown item: ${r.name}`);
      continue;
    }
    const quantity = buyQuantity(item, r.amount, env.held(item.id));
    if (quantity === undefined) out.push(`Bad quantity for ${item.name}: ${r.amount}`);
    else if (quantity === 0) out.push(`${item.name}: already have ${env.held(item.id)}`);
    else out.push(...env.buy(item, quantity));
  }
  return out;
}

export function sellCommand(args: string, env: ItemCommandEnv): string[] {
  const requests = parseItemRequests(args);
  if (requests.length === 0) return ["Usage: ?sell <item:qty,...>"];
  const out: string[] = [];
  for (const r of requests) {
    const item = findItem(env.items(), r.name, true);
    const quantity = plainQuantity(r.amount);
    if (!item) out.push(`Unknown item: ${r.name}`);
    else if (quantity === undefined) out.push(`Bad quantity for ${item.name}: ${r.amount}`);
    else out.push(...env.sell(item, quantity));
  }
  return out;
}

export function dropCommand(args: string, env: ItemCommandEnv): string[] {
  const requests = parseItemRequests(args);
  if (requests.length === 0) return ["Usage: ?drop <item[:qty],...>"];
  const out: string[] = [];
  for (const r of requests) {
    const item = findItem(env.items(), r.name);
    const held = item ? env.held(item.id) : 0;
    if (!item || held === 0) {
      out.push(`You don't have ${item?.name ?? r.name}`);
      continue;
    }
    const all = r.amount === "*" || r.amount.toLowerCase() === "#all";
    const quantity = all ? held : plainQuantity(r.amount);
    if (quantity === undefined) out.push(`Bad quantity for ${item.name}: ${r.amount}`);
    else out.push(...env.drop(item, Math.min(quantity, held)));
  }
  return out;
}

export function wipeInventoryCommand(env: ItemCommandEnv): string[] {
  env.wipeInventory();
  return ["Inventory wiped"];
}

export function wipeCharacterCommand(env: ItemCommandEnv): string[] {
  if (!env.spectating()) return ["?wipecharacter works only while spectating"];
  env.wipeInventory();
  env.wipeScore();
  return ["Character wiped"];
}

/** Runs one of the item commands; undefined when `name` is not one of them. */
export function runItemCommand(name: string, args: string, env: ItemCommandEnv): string[] | undefined {
  switch (name) {
    case "buy":
      return buyCommand(args, env);
    case "sell":
      return sellCommand(args, env);
    case "drop":
      return dropCommand(args, env);
    case "wipeinventory":
      return wipeInventoryCommand(env);
    case "wipecharacter":
      return wipeCharacterCommand(env);
  }
  return undefined;
}

export const ITEM_COMMANDS: readonly string[] = ["buy", "sell", "drop", "wipeinventory", "wipecharacter"];
