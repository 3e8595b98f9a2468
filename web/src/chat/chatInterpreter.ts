// Runs a submitted chat line: shows it, sends it when in a zone, and answers the player
// commands that the client handles itself.
import type { ChatStore } from "./chatStore";
import { AwayState, commandRoute, prepareAndRoute, type ChatVariables } from "./chatRouting";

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
  moderator?(line: string, target?: string): void;
  setVolume?(v: number): void;
  setRotateTime?(ms: number): void;
  setZoom?(z: number): void;
  toggleSpectator?(): string;
  quit?(): void;
  zoneName?(): string;
  away: AwayState;
  log?(text: string): void;
}

type Local = (args: string, env: ChatEnv) => string | string[] | void;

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
  help: () => [
    "Controls: arrows move, Ctrl fires, F9 spectator, F4 social chat, Esc menu",
    "Chat: // or ' team, # squad, ;channel; channel, :name: private, / selected player, ? commands",
    "Variables: %coord %exact %facing %heading %selfname %bounty %energy %health %squad",
  ],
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
  spectate: (_a, env) => env.toggleSpectator?.(),
  zone: (_a, env) => `Zone: ${env.inZone() ? env.zoneName?.() ?? "" : "Playground"}`,
  quit: (_a, env) => {
    env.quit?.();
  },
};

export function knownLocally(name: string): boolean {
  return Object.hasOwn(LOCAL, name);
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
    for (const shown of routed.show) env.store.getState().addChatMessage({ message: shown.text, type: shown.kind });
    if (routed.play !== undefined) env.playChatSound?.(routed.play);
    if (routed.send) send(routed.send.message, routed.send.type, routed.send.target, routed.send.bong, routed.send.type === 6 ? "channel chat" : "sendChat");
    if (routed.moderator) {
      if (env.moderator) env.moderator(routed.moderator.line, routed.moderator.target);
      else if (connected) {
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
      feedback(`Unknown command: ?${name}`);
      return;
    }
    const answer = local(args, env);
    for (const text of typeof answer === "string" ? [answer] : answer ?? []) feedback(text);
  };
}
