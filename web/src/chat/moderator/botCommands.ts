// Moderator commands for the playground's bots: adding and removing them, their settings, and the
// orders to the selected bots.
import { findBot, type BotSide, type ModEnv, type ModGame } from "./modEnv";

export const MAX_DUMMIES = 20;
const DUMMY_HELP = "*dummy subcommands: hp, energy, respawn, ai, fire, name, team, info";
const AI_MODES = ["stationary", "chase", "strafe", "patrol"];
const ROLES = ["assault", "medic", "support"];

type Lines = string[];
const int = (text: string) => (/^[+-]?\d+$/.test(text.trim()) ? Number(text.trim()) : undefined);
const all = (g: ModGame) => Array.from({ length: g.getDummyCount() }, (_, i) => i);

function spawn(args: string, env: ModEnv, g: ModGame): Lines {
  const words = args.trim().toLowerCase().split(/\s+/).filter(Boolean);
  const count = words.map(int).find((n) => n !== undefined) ?? 1;
  const side: BotSide | undefined = words.includes("player") ? "player" : words.includes("enemy") ? "enemy" : undefined;
  if (count <= 0) return ["Usage: *spawndummy [n] [enemy/player]"];
  const out: Lines = [];
  for (let k = 0; k < count; k++) {
    if (g.getDummyCount() >= MAX_DUMMIES) {
      out.push(`Cannot spawn more dummies (max ${MAX_DUMMIES})`);
      break;
    }
    const i = g.spawnBot(side);
    if (i < 0) {
      out.push(`Cannot spawn more dummies (max ${MAX_DUMMIES})`);
      break;
    }
    const d = g.getDummyInfo(i);
    out.push(`${d?.name ?? "Dummy"} has joined the ${d?.team === "player" ? "player" : "enemy"} team`);
  }
  return out;
}

function remove(args: string, g: ModGame): Lines {
  const a = args.trim();
  const n = g.getDummyCount();
  if (n === 0) return ["No dummies to remove"];
  if (a.toLowerCase() === "all") {
    const names = all(g).map((i) => g.getDummyInfo(i)?.name ?? "Dummy");
    g.removeAllDummies();
    return names.map((name) => `${name} has left the game`);
  }
  const i = a ? findBot(g, a) : n - 1;
  if (i < 0) return [`Dummy ${a} not found`];
  const name = g.getDummyInfo(i)?.name ?? "Dummy";
  g.removeDummy(i);
  return [`${name} has left the game`];
}

function dummySettings(args: string, env: ModEnv, g: ModGame): Lines {
  const [sub = "", ...rest] = args.trim().split(/\s+/);
  const value = rest.join(" ");
  switch (sub.toLowerCase()) {
    case "hp":
    case "energy": {
      const v = int(value);
      if (v === undefined || v < 0) return [`Usage: *dummy ${sub.toLowerCase()} <value>`];
      for (const i of all(g)) (sub.toLowerCase() === "hp" ? g.setDummyHp(i, v) : g.setDummyEnergy(i, v));
      return [`All dummies: ${sub.toLowerCase()} ${v}`];
    }
    case "respawn": {
      const v = int(value);
      if (v === undefined || v < 0) return ["Usage: *dummy respawn <ms>"];
      env.setDummyConfig({ respawnDelayMs: v });
      return [`Dummy respawn: ${v} ms`];
    }
    case "ai": {
      const mode = value.toLowerCase();
      if (!AI_MODES.includes(mode)) return [`Usage: *dummy ai <${AI_MODES.join("|")}>`];
      env.setDummyConfig({ aiBehavior: mode });
      return [`Dummy AI: ${mode}`];
    }
    case "fire": {
      const on = value.toLowerCase();
      if (on !== "on" && on !== "off") return ["Usage: *dummy fire <on|off>"];
      env.setDummyConfig({ aiFireEnabled: on === "on" });
      return [`Dummy fire: ${on.toUpperCase()}`];
    }
    case "name": {
      const byBar = /^(.+?)\|(.+)$/.exec(value);
      const byIndex = /^(\d+)\s+(.+)$/.exec(value);
      const i = byBar ? findBot(g, byBar[1]) : byIndex ? Number(byIndex[1]) : -1;
      const name = (byBar?.[2] ?? byIndex?.[2] ?? "").trim();
      if (!name || i < 0 || i >= g.getDummyCount()) return ["Usage: *dummy name <old>|<new> or *dummy name <index> <name>"];
      g.setDummyName(i, name);
      return [`Dummy renamed to ${name}`];
    }
    case "team": {
      const side = value.toLowerCase();
      if (side !== "player" && side !== "enemy") return ["Usage: *dummy team <player|enemy>"];
      for (const i of all(g)) g.setDummyTeam(i, side);
      return [`All dummies: ${side} team`];
    }
    case "info":
      return all(g).map((i) => {
        const d = g.getDummyInfo(i);
        return d ? `[${i}] ${d.name} ${d.team} ${Math.round(d.hp)}/${d.maxHp} ${d.alive ? "alive" : "dead"} at ${Math.floor(d.x / 16)},${Math.floor(d.y / 16)}` : `[${i}]`;
      });
    default:
      return [DUMMY_HELP];
  }
}

const xy = (args: string) => {
  const m = /^(-?\d+)\s*[, ]\s*(-?\d+)$/.exec(args.trim());
  return m ? { x: Number(m[1]), y: Number(m[2]) } : null;
};

function order(name: string, args: string, env: ModEnv, g: ModGame): Lines | null {
  const selected = () => env.selectedBots().filter((i) => i < g.getDummyCount());
  const each = (fn: (i: number) => unknown, done: string) => {
    const bots = selected();
    if (!bots.length) return ["No bots selected (*select name/all/none/player/enemy)"];
    bots.forEach(fn);
    return [`${done} (${bots.length} bot${bots.length > 1 ? "s" : ""})`];
  };
  switch (name) {
    case "move":
    case "amove":
    case "attackmove":
    case "attack-move": {
      const p = xy(args);
      if (!p) return [`Usage: *${name} <x> <y>`];
      const attack = name !== "move";
      return each((i) => (attack ? g.issueDummyAttackMoveOrder(i, p.x, p.y) : g.issueDummyMoveOrder(i, p.x, p.y)), `${attack ? "Attack-move" : "Move"} to ${p.x},${p.y}`);
    }
    case "attack": {
      const t = findBot(g, args);
      if (!args.trim() || t < 0) return ["Usage: *attack <name>"];
      return each((i) => g.issueDummyAttackOrder(i, t), `Attack ${g.getDummyInfo(t)?.name}`);
    }
    case "hold":
      return each((i) => g.issueDummyHoldOrder(i), "Hold");
    case "follow": {
      const t = args.trim() ? findBot(g, args) : -1;
      if (args.trim() && t < 0) return ["Usage: *follow <name>"];
      return each((i) => g.issueDummyFollowOrder(i, t), `Follow ${t < 0 ? "you" : g.getDummyInfo(t)?.name}`);
    }
    case "stop":
      return each((i) => g.clearDummyOrders(i), "Stop");
    case "role": {
      const role = args.trim().toLowerCase();
      if (!ROLES.includes(role)) return [`Usage: *role <${ROLES.join("|")}>`];
      return each((i) => g.setDummyRole(i, role), `Role ${role}`);
    }
    case "select": {
      const a = args.trim().toLowerCase();
      if (!a) return ["Usage: *select <name|all|none|player|enemy>"];
      const bots = all(g);
      const side = (s: string) => bots.filter((i) => g.getDummyInfo(i)?.team === s);
      const chosen = a === "all" ? bots : a === "none" ? [] : a === "player" || a === "enemy" ? side(a) : [findBot(g, a)].filter((i) => i >= 0);
      if (a !== "none" && !chosen.length) return [`No bots match ${args.trim()}`];
      env.setSelectedBots(chosen);
      return [`Selected ${chosen.length} bot${chosen.length === 1 ? "" : "s"}`];
    }
    case "all": {
      const command = args.trim().replace(/^\*/, "");
      if (!command) return ["Usage: *all <command>"];
      const friends = all(g).filter((i) => {
        const d = g.getDummyInfo(i);
        return d?.alive && d.team === "player";
      });
      env.setSelectedBots(friends);
      const space = command.search(/\s/);
      const sub = (space < 0 ? command : command.slice(0, space)).toLowerCase();
      const rest = space < 0 ? "" : command.slice(space + 1);
      return [`Broadcasting to ${friends.length} player bot(s): *${command}`, ...(order(sub, rest, env, g) ?? [`Unknown order: *${sub}`])];
    }
    default:
      return null;
  }
}

/** A bot command's answer, or null for a command that is not about bots. */
export function botCommand(name: string, args: string, env: ModEnv): Lines | null {
  const known = ["spawndummy", "adddummy", "removedummy", "deldummy", "dummy", "move", "amove", "attackmove", "attack-move", "attack", "hold", "follow", "stop", "role", "select", "all"];
  if (!known.includes(name)) return null;
  const g = env.game();
  if (!g) return ["No game running"];
  if (name === "spawndummy" || name === "adddummy") return spawn(args, env, g);
  if (name === "removedummy" || name === "deldummy") return remove(args, g);
  if (name === "dummy") return dummySettings(args, env, g);
  return order(name, args, env, g);
}
