// Preparation and routing of a typed chat line: chat variables, emoji, chat sounds ("%5"),
// the prefixes that pick the channel, and the decision which "?" commands go to the server.

import { encodeEmoji } from "./emoji";

export const COMPASS = ["N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE", "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"];

/** Compass point of a direction in 240ths of a turn. */
export function compassPoint(direction: number): string {
  const d = (((direction % 240) + 240) % 240) / 15;
  return COMPASS[Math.round(d) % 16];
}

/** Grid square of a pixel position: a letter per 1024 px column (at most "Z"), a row number from 1. */
export function gridSquare(x: number, y: number): string {
  const column = Math.min(Math.max(Math.floor(x / 1024), 0), 25);
  return String.fromCharCode(65 + column) + String(Math.max(Math.floor(y / 1024), 0) + 1);
}

export interface ChatVariables {
  x: number;
  y: number;
  direction: number;
  speed: number;
  alias: string;
  lastKilled?: string;
  lastKiller?: string;
  bounty?: number;
  energy?: number;
  health?: number;
  squad?: string;
  crownExpiresInMs?: number;
  tickName?: string;
  tickItem?: { id: number; name?: string };
  itemCount?: (name: string) => number | undefined;
  now?: Date;
}

const VARIABLE = /%(coord|exact|facing|heading|selfname|killed|killer|bounty|energy|health|date|time|squad|crownexpire|tickname|tickitem|flagcount|flagdrop|flagger|count\[([^\]]*)\])/gi;

export function resolveVariables(text: string, v: ChatVariables): string {
  const now = v.now ?? new Date();
  return text.replace(VARIABLE, (_all, nameRaw: string, itemName: string | undefined) => {
    const name = nameRaw.toLowerCase();
    if (name.startsWith("count[")) return String(v.itemCount?.(itemName ?? "") ?? 0);
    switch (name) {
      case "coord": return gridSquare(v.x, v.y);
      case "exact": return `${Math.floor(v.x / 16)},${Math.floor(v.y / 16)}`;
      case "facing": return compassPoint(v.direction);
      case "heading": return v.speed < 0.5 ? "stationary" : compassPoint(v.direction);
      case "selfname": return v.alias;
      case "killed": return v.lastKilled ?? "";
      case "killer": return v.lastKiller ?? "";
      case "bounty": return String(v.bounty ?? 0);
      case "energy": return String(Math.floor(v.energy ?? 0));
      case "health": return String(Math.ceil(v.health ?? 0));
      case "date": return now.toLocaleDateString();
      case "time": return now.toLocaleTimeString();
      case "squad": return v.squad || "none";
      case "crownexpire": return String(Math.max(0, Math.floor((v.crownExpiresInMs ?? 0) / 1000)));
      case "tickname": return v.tickName ?? "";
      case "tickitem": return v.tickItem ? v.tickItem.name ?? `Item #${v.tickItem.id}` : "";
      case "flagcount": case "flagdrop": return "0";
      default: return "nobody"; // flagger
    }
  });
}

export interface ChatSounds {
  /** The text to show: every "%n" with n 1-30 removed. */
  shown: string;
  /** The zone chat sound to play (1-30), if any. */
  play?: number;
  /** The text to send: the first "%n" with n 1-99 cut out. */
  sent: string;
  /** The bong byte sent with it (0 = none). */
  bong: number;
}

const BONG = /%(\d\d?)/g;

export function splitChatSounds(text: string): ChatSounds {
  let play: number | undefined;
  const shown = text
    .replace(BONG, (all, digits: string) => {
      const n = Number(digits);
      if (n < 1 || n > 30) return all;
      play ??= n;
      return "";
    })
    .replace(/ {2,}/g, " ")
    .trim();
  let bong = 0;
  const sent = text
    .replace(BONG, (all, digits: string) => {
      const n = Number(digits);
      if (bong !== 0 || n < 1 || n > 99) return all;
      bong = n;
      return "";
    })
    .replace(/ {2,}/g, " ")
    .trim();
  return { shown, play, sent, bong };
}

export const enum ChatType {
  Public = 0,
  Private = 2,
  Team = 3,
  Channel = 6,
  Squad = 7,
}

export interface ShownLine {
  text: string;
  kind: string;
}

export interface ChatSend {
  message: string;
  type: ChatType;
  target: string;
  bong: number;
}

export interface RoutedLine {
  show: ShownLine[];
  send?: ChatSend;
  /** "?" command: name (lower case) and the rest of the line. */
  command?: { name: string; args: string };
  /** A moderator line starting with "*", or a ":name:*" targeted command. */
  moderator?: { line: string; target?: string };
  play?: number;
}

export interface RouteContext {
  alias: string;
  /** Alias of the selected player, if any. */
  selected?: string;
  /** Joined chat channels, lower case. */
  channels: readonly string[];
  connected: boolean;
}

/** Routes one prepared line (variables and emoji already replaced). */
export function routeLine(line: string, ctx: RouteContext): RoutedLine {
  if (line.startsWith("/*")) {
    const rest = line.slice(2);
    const prize = /^prize\s+(.+)$/i.exec(rest);
    if (prize && ctx.connected) {
      const item = prize[1].trim();
      return {
        show: [{ text: `${ctx.alias}> *prize ${item} (→ you)`, kind: "private" }],
        send: { message: `*prize ${item}`, type: ChatType.Private, target: ctx.alias, bong: 0 },
      };
    }
    return routeLine(line.slice(1), ctx);
  }
  if (line.startsWith("/") && !line.startsWith("//")) {
    return routeLine(`:${ctx.selected ?? ctx.alias}:${line.slice(1)}`, ctx);
  }
  const sounds = (text: string) => splitChatSounds(text);
  const out = (shown: ShownLine[], text: string, type: ChatType, target = ""): RoutedLine => {
    const s = sounds(text);
    return {
      show: shown,
      play: s.play,
      send: ctx.connected ? { message: s.sent, type, target, bong: s.bong } : undefined,
    };
  };
  if (line.startsWith("//") || line.startsWith("'")) {
    const text = line.slice(line.startsWith("'") ? 1 : 2);
    return out([{ text: `${ctx.alias}> ${sounds(text).shown}`, kind: "team" }], text, ChatType.Team);
  }
  if (line.startsWith("#")) {
    const text = line.slice(1);
    return out([{ text: `[Squad] ${ctx.alias}: ${sounds(text).shown}`, kind: "squad" }], text, ChatType.Squad);
  }
  if (line.startsWith(";")) return routeChannel(line.slice(1), ctx);
  if (line.startsWith("*")) return { show: [], moderator: { line } };
  const pm = /^:([^:]+):(.*)$/s.exec(line);
  if (pm) {
    const [, name, rest] = pm;
    if (rest.startsWith("*")) return { show: [], moderator: { line: rest, target: name } };
    const s = sounds(rest);
    const text = s.shown || "(no message)";
    const show = [{ text: `-> ${name}: ${text}`, kind: "private" }];
    if (name.toLowerCase() === ctx.alias.toLowerCase()) {
      show.push({ text: `[PM] ${name}: ${text}`, kind: "private" });
      return { show, play: s.play };
    }
    return out(show, rest, ChatType.Private, name);
  }
  if (line.startsWith("?")) {
    const body = line.slice(1);
    const space = body.search(/\s/);
    const name = (space < 0 ? body : body.slice(0, space)).toLowerCase();
    const args = space < 0 ? "" : body.slice(space + 1).trim();
    return { show: [{ text: `${ctx.alias}> ${line}`, kind: "feedback" }], command: { name, args } };
  }
  return out([{ text: `${ctx.alias}> ${sounds(line).shown}`, kind: "public" }], line, ChatType.Public);
}

function routeChannel(rest: string, ctx: RouteContext): RoutedLine {
  const feedback = (text: string): RoutedLine => ({ show: [{ text, kind: "feedback" }] });
  if (ctx.channels.length === 0) return feedback("You have not joined any chat channels — use ?chatadd <channel>");
  let channel: string;
  let text: string;
  const second = rest.indexOf(";");
  if (second >= 0) {
    const pick = rest.slice(0, second).trim();
    text = rest.slice(second + 1);
    const n = /^\d+$/.test(pick) ? Number(pick) : 0;
    channel = n >= 1 && n <= ctx.channels.length ? ctx.channels[n - 1] : pick.toLowerCase();
    if (!ctx.channels.includes(channel)) return feedback(`"${pick}" isn't in your chat list`);
  } else {
    channel = ctx.channels[0];
    text = rest;
  }
  const s = splitChatSounds(text);
  if (!s.shown.trim() && !s.sent.trim()) return feedback("Usage: ;name;message  or  ;n;message");
  return {
    show: [{ text: `[${channel}] ${ctx.alias}: ${s.shown}`, kind: "channel" }],
    play: s.play,
    send: ctx.connected ? { message: s.sent, type: ChatType.Channel, target: channel, bong: s.bong } : undefined,
  };
}

/** Prepares and routes a typed line: variables, emoji, then the channel prefixes. */
export function prepareAndRoute(line: string, vars: ChatVariables, ctx: RouteContext): RoutedLine {
  return routeLine(encodeEmoji(resolveVariables(line, vars)), ctx);
}

/** "?" commands that the zone server answers while connected. */
export const SERVER_COMMANDS: ReadonlySet<string> = new Set([
  "lagchart", "playerchart", "chatchart", "online", "find", "breakdown", "zonelist", "accountinfo", "resources",
  "structures", "deletealias", "duelbot", "wipecharacter", "wipeinventory", "accountignore", "summon", "spec",
  "team", "info", "lag", "commands", "squad", "squadcreate", "squadinvite", "squadiresponse", "squadkick",
  "squadleave", "squaddissolve", "squadlist", "squadlistinvites", "squadtransfer", "squadrename", "squadpassword",
  "squadchart", "squadstats",
]);

export type CommandRoute = "forward" | "local";

/** Whether a "?" command goes to the server or is answered here. */
export function commandRoute(name: string, args: string, connected: boolean, knownLocally: (name: string) => boolean): CommandRoute {
  if (!connected) return "local";
  if (SERVER_COMMANDS.has(name) || (name === "help" && args.trim() !== "")) return "forward";
  return knownLocally(name) ? "local" : "forward";
}

export const DEFAULT_AWAY_MESSAGE = "is away from the keyboard.";
export const AWAY_REPLY_INTERVAL_MS = 60000;

/** Away mode with its automatic private-message replies, at most one per sender a minute. */
export class AwayState {
  on = false;
  message = DEFAULT_AWAY_MESSAGE;
  private lastReply = new Map<string, number>();

  /** "?away [message]": the feedback line. */
  command(args: string): string {
    const text = args.trim();
    if (text) {
      this.on = true;
      this.message = text;
    } else {
      this.on = !this.on;
    }
    return this.on ? `Away mode ON — PMs get: ${this.message}` : "Away mode OFF";
  }

  /** The reply to a private message, or undefined when none is due. */
  replyTo(sender: string, text: string, alias: string, connected: boolean, now: number): string | undefined {
    if (!this.on || !connected || text.startsWith("[Away]") || sender.toLowerCase() === alias.toLowerCase()) return undefined;
    const key = sender.toLowerCase();
    const last = this.lastReply.get(key);
    if (last !== undefined && now - last < AWAY_REPLY_INTERVAL_MS) return undefined;
    this.lastReply.set(key, now);
    return `[Away] ${alias} ${this.message}`;
  }
}
