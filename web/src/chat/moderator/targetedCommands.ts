// ":name:*command" lines: oneself, a local bot, or (connected) a net player, whose line goes to
// the zone as a private message.
import { heal, killCommand, type ModState } from "./modCommands";
import { findBot, type ModEnv } from "./modEnv";
import { warpTarget } from "./modCommands";

const PRIVATE = 2;

export function runTargetedCommand(target: string, line: string, env: ModEnv, _state: ModState): string[] {
  const name = target.trim();
  const command = line.replace(/^\*/, "").trim();
  const space = command.search(/\s/);
  const verb = (space < 0 ? command : command.slice(0, space)).toLowerCase();
  const args = space < 0 ? "" : command.slice(space + 1).trim();
  const self = name.toLowerCase() === env.alias().toLowerCase();
  const g = env.game();
  const bot = g && !self ? findBot(g, name) : -1;
  const netPlayer = env.netPlayers().some((p) => p.toLowerCase() === name.toLowerCase());
  const connected = env.connected();

  if (connected && !self && (netPlayer || bot < 0)) {
    env.say(`-> ${name}: ${line}`, "private");
    env.sendChat(line, PRIVATE, name);
    return [];
  }
  const botLabel = bot >= 0 ? (g?.getDummyInfo(bot)?.name ?? name) : name;
  const unknown = [`Unknown command: :${name}:*${command}`];
  if (!self && bot < 0) return [`Player ${name} not found`];

  switch (verb) {
    case "goto":
    case "warp": {
      if (!g) return [];
      if (self) {
        const t = warpTarget(args);
        if (connected && !env.spectating()) {
          env.sendChat(`*warp ${args}`, 0, "");
          return [];
        }
        if (!t || "group" in t) return ["Usage: :name:*warp <A1|x,y>"];
        g.warpToPosition(t.x, t.y);
        return [`Warped ${name}`];
      }
      const t = warpTarget(args);
      if (t && !("group" in t)) {
        g.warpDummyToPosition(bot, t.x, t.y);
        return [`Warped ${botLabel}`];
      }
      g.warpToDummy(bot);
      return [`Warped to ${botLabel}`];
    }
    case "summon":
      if (self || !g) return unknown;
      g.summonDummy(bot);
      return [`Summoned ${botLabel}`];
    case "kill":
      return killCommand(self ? env.alias() : botLabel, env);
    case "heal":
      if (self) heal(g);
      else g?.setDummyHp(bot, g.getDummyInfo(bot)?.maxHp ?? 0);
      return [`Healed ${self ? env.alias() : botLabel}`];
    case "spec":
      if (self) {
        if (connected) env.sendPlayerJoin(-1);
        else env.setSpectating(true);
        return [`${env.alias()} forced into spectator mode`];
      }
      g?.killDummy(bot);
      return [`Forced ${botLabel} into spectator (killed)`];
    case "unspec":
      return self ? (env.unspec(args, name) ?? []) : unknown;
    case "team":
      if (self) return env.teamJoin(args);
      if (!args) return ["Usage: :name:*team <side>"];
      g?.setDummyTeam(bot, /^(titan|player|friendly)$/i.test(args) ? "player" : "enemy");
      return [`${botLabel} moved to ${/^(titan|player|friendly)$/i.test(args) ? "player" : "enemy"} side`];
    case "profile":
      return self ? [`Profile: ${env.alias()} — ${env.vehicleName()}`] : ["Cannot view dummy profiles"];
    case "wipe":
      if (!self) return unknown;
      if (!env.spectating()) return ["Must be in spectator to wipe self"];
      env.resetInventory();
      env.setCash(0);
      return [`Wiped ${env.alias()}`];
    case "prize":
      if (connected) {
        env.sendChat(`*prize ${args}`, PRIVATE, name);
        return [];
      }
      return self ? [] : unknown;
    case "noammo":
      return [`No-ammo toggled for ${self ? env.alias() : botLabel}`];
    case "switch":
      if (self || !g) return unknown;
      g.setDummyTeam(bot, g.getDummyInfo(bot)?.team === "player" ? "enemy" : "player");
      return [`Switched ${botLabel}`];
    case "kick":
      if (self) return ["Cannot kick yourself"];
      g?.removeDummy(bot);
      return [`${botLabel} has left the game`];
    case "info": {
      if (self) return [`Ping ${Math.round(env.ping())} ms, FPS ${Math.round(env.fps())}`];
      const d = g?.getDummyInfo(bot);
      return [`${botLabel} at ${Math.floor((d?.x ?? 0) / 16)},${Math.floor((d?.y ?? 0) / 16)}`];
    }
    case "silence":
      return [`${self ? env.alias() : botLabel} silenced zone-wide`];
    case "shutup":
      return [`${self ? env.alias() : botLabel} silenced in the arena`];
    case "grant":
      return [`Arena ownership granted to ${self ? env.alias() : botLabel}`];
    case "cash":
    case "exp": {
      if (!self) return unknown;
      const v = /^-?\d+$/.test(args) ? Number(args) : undefined;
      if (v === undefined) return [`Usage: :name:*${verb} <amount>`];
      if (verb === "cash") env.addCash(v);
      else g?.addExperience(v);
      return [`Added ${v} ${verb === "cash" ? "cash" : "experience"}`];
    }
    case "skill":
      return [`Skill ${args} for ${self ? env.alias() : botLabel}`];
    case "block": {
      const m = /^(\d+)\s*(?:,\s*(.*))?$/.exec(args);
      if (!m) return ["Usage: :name:*block <minutes>,<reason>"];
      const reason = m[2]?.trim() || "No reason";
      env.addBlock(self ? env.alias() : botLabel, reason, Number(m[1]));
      return [`Blocked ${self ? env.alias() : botLabel} for ${m[1]} minutes (${reason})`];
    }
    default:
      return unknown;
  }
}
