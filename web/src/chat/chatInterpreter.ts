// Runs a submitted chat line: shows it, sends it when in a zone, and answers the player
// commands that the client handles itself.
import type { ChatStore } from "./chatStore";
import { loadMacroFile, macroSaveName, serializeMacros, writeDataFile, type DataFolder } from "../keys/macroFiles";
import { AwayState, commandRoute, prepareAndRoute, type ChatVariables } from "./chatRouting";
import { PLAYER_COMMANDS as LOCAL_PLAYER_COMMANDS, runPlayerCommand, type PlayerEnv } from "./playerCommands";
import { MESSAGE_VARIABLES, MODERATOR_COMMANDS, PLAYER_COMMANDS, TARGETED_COMMANDS, type ChatCommand } from "./chatCommands";
import { ITEM_COMMANDS, runItemCommand, type ItemCommandEnv } from "../itemStore/itemCommands";

export interface ChatEnv {
  store: ChatStore;
  alias(): string;
  setAlias?(alias: string): void;
  selectedAlias?(): string | undefined;
  variables(): ChatVariables;
  channels(): string[];
  setChannels(channels: string[]): void;
  inZone(): boolean;
  sendChat(message: string, type: number, target: string, bong: number): Promise<void>;
  playChatSound?(n: number): void;
  /** A moderator line (":target:" form with `target`); true when handled here, else it goes to the server when connected. */
  moderator?(line: string, target?: string): boolean;
  /** "?follow": follows the selected player or ends following; the answer. */
  follow?(): string;
  /** "?lock": toggles the target lock; the answer. */
  toggleLock?(): string;
  setVolume?(v: number): void;
  setRotateTime?(ms: number): void;
  setZoom?(z: number): void;
  toggleSpectator?(): string;
  quit?(): void;
  zoneName?(): string;
  away: AwayState;
  log?(text: string): void;
  /** The application's data folder, where "?log", "?savehistory" and "?savemacro" write. */
  dataFolder?(): Promise<DataFolder & { append?(path: string, text: string): Promise<void> }>;
  macroTexts?(): string[];
  setMacroTexts?(texts: string[]): void;
  /** Names of the macro files (extension starting with "mc") in the macro folder. */
  listMacroFiles?(): Promise<string[]>;
  /** Stores and game read-outs behind the squad, ignore, print, team and display commands. */
  player?: PlayerEnv;
  /** The item store behind "?buy", "?sell", "?drop", "?wipeinventory" and "?wipecharacter". */
  items?: ItemCommandEnv;
}

type Answer = string | string[] | void;

const triggers = (list: readonly ChatCommand[], filter: (t: string) => boolean = () => true) =>
  [...new Set(list.map((c) => c.trigger).filter(filter))].join(" ");
const SQUAD = (t: string) => t.startsWith("?squad");
const CHAT = (t: string) => /^\?(chat|ignore|accountignore|away|mark|log|savehistory|clear|alias)/.test(t);
const MACRO = (t: string) => /macro/.test(t);

/** The fixed help: controls, chat prefixes and every command list. */
export function helpLines(): string[] {
  return [
    "Controls: arrows move, Z/X strafe, Ctrl fires, Enter chat, Esc menu, F1 keys, F4 social chat, F9 spectator, 1-9/0 weapon slots, Alt+1-4 view presets",
    "Chat prefixes: // or ' team, :name: private, # squad, ;channel; channel, / selected player, ? command, * moderator",
    `Player commands: ${triggers(PLAYER_COMMANDS, (t) => !SQUAD(t) && !CHAT(t) && !MACRO(t))}`,
    `Squad commands: ${triggers(PLAYER_COMMANDS, SQUAD)}`,
    `Chat commands: ${triggers(PLAYER_COMMANDS, CHAT)}`,
    `Macro commands: ${triggers(PLAYER_COMMANDS, MACRO)}`,
    `Moderator commands: ${triggers(MODERATOR_COMMANDS)}`,
    `PM commands (:name:*cmd): ${triggers(TARGETED_COMMANDS)}`,
    `Variables: ${triggers(MESSAGE_VARIABLES)}`,
  ];
}
type Local = (args: string, env: ChatEnv) => Answer | Promise<Answer>;

function historyText(env: ChatEnv): string {
  return env.store
    .getState()
    .messages.map((m) => `[${new Date(m.timestamp).toISOString()}] ${m.message}`)
    .join("\n");
}

let chatLog: { path: string; unsubscribe(): void } | null = null;

function numberIn(args: string, lo: number, hi: number): number | undefined {
  const v = Number(args.trim());
  return args.trim() !== "" && Number.isFinite(v) && v >= lo && v <= hi ? v : undefined;
}

function sendChannels(env: ChatEnv, channels: string[]): void {
  if (!env.inZone()) return;
  const line = channels.length ? `?chat ${channels.join(",")}` : "?chat off";
  env.sendChat(line, 0, "", 0).catch((err) => env.log?.(`[Net] sendChat failed: ${String(err)}`));
}

const LOCAL: Record<string, Local> = {
  help: () => helpLines(),
  commands: () => ["Controls: arrows move, Ctrl fires, F9 spectator, Enter chat", "Type ?help for full command list"],
  clear: (_a, env) => {
    env.store.getState().clearChat();
  },
  away: (args, env) => env.away.command(args),
  alias: (args, env) => {
    const name = args.trim();
    if (name.length >= 1 && name.length <= 24) {
      env.setAlias?.(name);
      return `Alias changed to ${name}`;
    }
    return [`Alias: ${env.alias()}`, "Usage: ?alias <name> (1-24 characters)"];
  },
  chat: (args, env) => {
    const a = args.trim();
    if (!a) return `Chat channels: ${env.channels().join(", ") || "none"}`;
    const next = a.toLowerCase() === "off" ? [] : [...new Set(a.split(",").map((c) => c.trim().toLowerCase()).filter(Boolean))];
    env.setChannels(next);
    sendChannels(env, next);
    return next.length ? `Chat channels: ${next.join(", ")}` : "Chat channels off";
  },
  chatadd: (args, env) => {
    const c = args.trim().toLowerCase();
    if (!c) return "Usage: ?chatadd <channel>";
    const next = env.channels().includes(c) ? env.channels() : [...env.channels(), c];
    env.setChannels(next);
    sendChannels(env, next);
    return `Chat channels: ${next.join(", ")}`;
  },
  chatdrop: (args, env) => {
    const c = args.trim().toLowerCase();
    if (!c) return "Usage: ?chatdrop <channel>";
    const next = env.channels().filter((x) => x !== c);
    env.setChannels(next);
    sendChannels(env, next);
    return next.length ? `Chat channels: ${next.join(", ")}` : "Chat channels off";
  },
  volume: (args, env) => {
    const v = numberIn(args, 0, 100);
    if (v === undefined) return "Usage: ?volume <0-100>";
    env.setVolume?.(Math.round(v));
    return `Volume: ${Math.round(v)}`;
  },
  rotatetime: (args, env) => {
    const v = numberIn(args, 0, 2000);
    if (v === undefined) return "Usage: ?rotatetime <0-2000>";
    env.setRotateTime?.(Math.round(v));
    return `Rotate time: ${Math.round(v)} ms`;
  },
  zoom: (args, env) => {
    const v = numberIn(args, 0.1, 0.25);
    if (v === undefined) return "Usage: ?zoom <0.1-0.25>";
    env.setZoom?.(v);
    return `Zoom: ${v}`;
  },
  spec: (_a, env) => env.toggleSpectator?.(),
  follow: (_a, env) => env.follow?.() ?? "?follow is not available here",
  lock: (_a, env) => env.toggleLock?.() ?? "?lock is not available here",
  spectate: (_a, env) => env.toggleSpectator?.(),
  zone: (_a, env) => `Zone: ${env.inZone() ? env.zoneName?.() ?? "" : "Playground"}`,
  quit: (_a, env) => {
    env.quit?.();
  },
  savehistory: async (args, env) => {
    if (!env.dataFolder) return "Saving is not available here";
    const folder = await env.dataFolder();
    return writeDataFile(folder, args.trim() || "chathistory.txt", `${historyText(env)}\n`, (p) => `Chat history saved to ${p}`);
  },
  log: async (args, env) => {
    if (chatLog) {
      const stopped = chatLog.path;
      chatLog.unsubscribe();
      chatLog = null;
      return `Chat log stopped (${stopped})`;
    }
    if (!env.dataFolder) return "Saving is not available here";
    const folder = await env.dataFolder();
    let path = "";
    const answer = await writeDataFile(folder, args.trim() || "session.log", "", (p) => {
      path = p;
      return `Chat log started: ${p}`;
    });
    if (!path || !folder.append) return answer;
    let seen = env.store.getState().messages.at(-1)?.id ?? 0;
    const unsubscribe = env.store.subscribe((s) => {
      const fresh = s.messages.filter((m) => m.id > seen);
      if (!fresh.length) return;
      seen = fresh[fresh.length - 1].id;
      void folder.append!(path, fresh.map((m) => `${m.message}\n`).join("")).catch(() => undefined);
    });
    chatLog = { path, unsubscribe };
    return answer;
  },
  savemacro: async (args, env) => {
    if (!args.trim()) return "Usage: ?savemacro <name>";
    if (!env.dataFolder || !env.macroTexts) return "Saving is not available here";
    const folder = await env.dataFolder();
    const name = macroSaveName(args);
    const answer = await writeDataFile(folder, name, serializeMacros(env.macroTexts()), (p) => `Saved macros to ${p}`);
    return answer.startsWith("Failed to save") ? `Failed to save macros: ${answer}` : answer;
  },
  macrolist: async (args, env) => {
    if (!env.listMacroFiles) return "Set Morvask install path in Settings first";
    const filter = args.trim().toLowerCase();
    const names = (await env.listMacroFiles()).filter((n) => n.toLowerCase().includes(filter)).sort();
    if (names.length === 0) return filter ? `No macro files matching ${filter}` : "No macro files found";
    return [`Macro files (${names.length}):`, ...names];
  },
  loadmacro: async (args, env) => {
    if (!args.trim()) return "Usage: ?loadmacro <name>";
    if (!env.dataFolder || !env.setMacroTexts) return "Loading is not available here";
    const found = await loadMacroFile([await env.dataFolder()], args);
    if ("error" in found) return found.error;
    env.setMacroTexts(found.texts);
    return `Loaded macros from ${found.path}`;
  },
};

/** Commands only the zone server answers: forwarded while connected, answered with a notice offline. */
const SERVER_ONLY = new Set([
  "showballtrail", "summon", "alarm", "briefing", "breakdown", "queue", "zonelist", "chatchart", "score_top100",
  "score_online", "score_current", "score_previous", "score_session", "score_top100_year", "score_top100_month",
  "score_top100_week", "score_top100_day", "score_history_year", "score_history_month", "score_history_week",
  "score_history_day", "accountinfo", "deletealias", "duelbot", "password",
]);

const OFFLINE_ANSWERS: Record<string, Local> = {
  pos: (_a, env) => {
    const v = env.variables();
    return `Position: ${Math.floor(v.x / 16)},${Math.floor(v.y / 16)} (tiles)  ${Math.round(v.x)},${Math.round(v.y)} (px)`;
  },
  energy: (_a, env) => `Energy: ${Math.floor(env.variables().energy ?? 0)}  Health: ${Math.ceil(env.variables().health ?? 0)}`,
  arena: (_a, env) => (env.inZone() ? undefined : "Arena: Playground"),
  go: (_a, env) => (env.inZone() ? undefined : "Arena switching not available in playground"),
  crown: (_a, env) => (env.inZone() ? undefined : "Crown status not applicable in playground"),
};
for (const name of ITEM_COMMANDS) LOCAL[name] = (args, env) => (env.items ? runItemCommand(name, args, env.items) : `?${name} is not available here`);
OFFLINE_ANSWERS.position = OFFLINE_ANSWERS.pos;
LOCAL.targetlock = LOCAL.autoaim = LOCAL.lock;
OFFLINE_ANSWERS.hp = OFFLINE_ANSWERS.energy;
Object.assign(LOCAL, OFFLINE_ANSWERS);
for (const name of SERVER_ONLY) LOCAL[name] = () => `?${name} requires server connection (not available in playground)`;

export function knownLocally(name: string): boolean {
  if (Object.hasOwn(LOCAL_PLAYER_COMMANDS, name) && !Object.hasOwn(LOCAL, name)) return true;
  return Object.hasOwn(LOCAL, name) && !SERVER_ONLY.has(name) && name !== "arena" && name !== "go" && name !== "crown";
}

export function createChatInterpreter(env: ChatEnv) {
  const feedback = (text: string) => env.store.getState().addChatMessage({ message: text, type: "feedback" });
  const send = (message: string, type: number, target: string, bong: number, label: string) => {
    env.sendChat(message, type, target, bong).catch((err) => env.log?.(`[Net] ${label} failed: ${String(err)}`));
  };

  return function submit(line: string): void {
    const connected = env.inZone();
    const routed = prepareAndRoute(line, env.variables(), {
      alias: env.alias(),
      selected: env.selectedAlias?.(),
      channels: env.channels(),
      connected,
    });
    routed.show.forEach((shown, i) =>
      env.store.getState().addChatMessage({ message: shown.text, type: shown.kind, ...(i === 0 && routed.play !== undefined ? { bong: String(routed.play) } : {}) }),
    );
    if (routed.play !== undefined) env.playChatSound?.(routed.play);
    if (routed.send) send(routed.send.message, routed.send.type, routed.send.target, routed.send.bong, routed.send.type === 6 ? "channel chat" : "sendChat");
    if (routed.moderator) {
      if (env.moderator?.(routed.moderator.line, routed.moderator.target) === true) {
        // answered here
      } else if (connected) {
        const text = routed.moderator.target ? `:${routed.moderator.target}:${routed.moderator.line}` : routed.moderator.line;
        send(text, 0, "", 0, "sendChat");
      }
    }
    if (!routed.command) return;
    const { name, args } = routed.command;
    if (commandRoute(name, args, connected, knownLocally) === "forward") {
      send(line.trim(), 0, "", 0, "sendChat");
      return;
    }
    const local = LOCAL[name];
    if (!local) {
      if (Object.hasOwn(LOCAL_PLAYER_COMMANDS, name)) {
        if (!env.player) feedback(`?${name} is not available here`);
        else for (const text of runPlayerCommand(name, args, env.player) ?? []) feedback(text);
        return;
      }
      feedback(`Unknown command: ?${name}`);
      return;
    }
    const show = (answer: Answer) => {
      for (const text of typeof answer === "string" ? [answer] : answer ?? []) feedback(text);
    };
    const answer = local(args, env);
    if (answer instanceof Promise) answer.then(show, (err) => feedback(`?${name} failed: ${err instanceof Error ? err.message : String(err)}`));
    else show(answer);
  };
}
