// The moderator commands the playground carries out itself, against the player and its bots.
// Each answers lines for the chat; a bad argument answers its usage line and changes nothing.
import { findBot, type ModEnv, type ModGame } from "./modEnv";
import { botCommand } from "./botCommands";

export interface ModState {
  watchMod: boolean;
  matchMode: boolean;
  arenaLocked: boolean;
  timer: { endTime: number; active: boolean };
  tickers: Map<number, string>;
  noAmmo: boolean;
  god: boolean;
  objProbe: boolean;
}

export const createModState = (): ModState => ({
  watchMod: false, matchMode: false, arenaLocked: false, timer: { endTime: 0, active: false }, tickers: new Map(), noAmmo: false, god: false, objProbe: false,
});

export type Lines = string[];
type Command = (args: string, env: ModEnv, state: ModState) => Lines | Promise<Lines>;

export const GRID_PX = 1024;
const TILE_PX = 16;
const MAX_STATE_DUMP = 600;
export const DEFAULT_STATE_DUMP = 100;
const DEFAULT_PROJ_LOG = 5000;

const int = (text: string) => (/^[+-]?\d+$/.test(text.trim()) ? Number(text.trim()) : undefined);

/** A warp target: grid square "A1" (its centre), "x,y" in tiles, or "group:N". */
export function warpTarget(args: string): { x: number; y: number } | { group: number } | null {
  const a = args.trim();
  const square = /^([a-z])(\d{1,3})$/i.exec(a);
  if (square) return { x: (square[1].toUpperCase().charCodeAt(0) - 65) * GRID_PX + GRID_PX / 2, y: (Number(square[2]) - 1) * GRID_PX + GRID_PX / 2 };
  const xy = /^(-?\d+)\s*[, ]\s*(-?\d+)$/.exec(a);
  if (xy) return { x: Number(xy[1]) * TILE_PX + TILE_PX / 2, y: Number(xy[2]) * TILE_PX + TILE_PX / 2 };
  const group = /^group:(\d+)$/i.exec(a);
  if (group) return { group: Number(group[1]) };
  return null;
}

const WARP_USAGE = "Usage: *warp <A1|x,y|alias|group:N>";

function warp(args: string, env: ModEnv): Lines {
  const g = env.game();
  if (!args.trim()) return [WARP_USAGE];
  if (!g) return ["No game running"];
  const target = warpTarget(args);
  if (target && "group" in target) return g.warpToWarpGroup(target.group) ? [`Warped to group ${target.group}`] : [`No warp field for group ${target.group}`];
  if (env.connected() && !env.spectating()) return [];
  if (target) {
    g.warpToPosition(target.x, target.y);
    return [`Warped to ${Math.floor(target.x / TILE_PX)},${Math.floor(target.y / TILE_PX)}`];
  }
  const bot = findBot(g, args);
  if (bot < 0) return [WARP_USAGE];
  g.warpToDummy(bot);
  return [`Warped to ${g.getDummyInfo(bot)?.name ?? args.trim()}`];
}

function summon(args: string, env: ModEnv): Lines {
  const g = env.game();
  const name = args.trim();
  if (!name) return ["Usage: *summon <name|all>"];
  const net = env.netPlayers().some((p) => p.toLowerCase() === name.toLowerCase());
  if (env.connected() && net) return [`Sent *summon ${name} to server (requires mod permissions)`];
  if (!g) return ["No game running"];
  if (name.toLowerCase() === "all") {
    const netNames = new Set(env.netPlayers().map((p) => p.toLowerCase()));
    let n = 0;
    for (let i = 0; i < g.getDummyCount(); i++) {
      const d = g.getDummyInfo(i);
      if (d && !netNames.has(d.name.toLowerCase()) && g.summonDummy(i)) n++;
    }
    return [`Summoned ${n} dummy${n > 1 ? "s" : ""} to your position`];
  }
  const i = findBot(g, name);
  if (i < 0) return [`Player ${name} not found`];
  g.summonDummy(i);
  return [`Summoned ${g.getDummyInfo(i)?.name ?? name}`];
}

export function killCommand(args: string, env: ModEnv): Lines {
  const g = env.game();
  const name = args.trim();
  if (!name) return ["Usage: *kill <name>"];
  if (!g) return ["No game running"];
  if (name.toLowerCase() === env.alias().toLowerCase()) {
    g.killVehicle();
    return [`Killed ${env.alias()}`];
  }
  const i = findBot(g, name);
  if (i < 0) return env.connected() ? [] : [`Player ${name} not found`];
  const d = g.getDummyInfo(i);
  if (!d?.alive) return [`Cannot kill ${d?.name ?? name}`];
  g.killDummy(i);
  return [`Killed ${d.name}`];
}

export function heal(g: ModGame | null) {
  if (!g) return;
  g.reviveIfDead();
  g.resetPlayerHealth();
  g.resetPlayerEnergy();
}

function prize(args: string, env: ModEnv): Lines {
  const m = /^(.+?)(?::(-?\d+))?$/.exec(args.trim());
  if (!m) return ["Usage: *prize <item>[:qty]"];
  const [, key, qty] = m;
  const items = env.items();
  const item = items.find((i) => String(i.id) === key.trim()) ?? items.find((i) => i.name.toLowerCase() === key.trim().toLowerCase());
  if (!item) {
    const similar = items.filter((i) => i.name.toLowerCase().includes(key.trim().toLowerCase())).slice(0, 5).map((i) => i.name);
    return [similar.length ? `Item not found. Did you mean: ${similar.join(", ")}?` : `Item ${key.trim()} not found`];
  }
  const quantity = qty === undefined ? 1 : Number(qty);
  env.addItem(item.id, quantity);
  return [`${quantity < 0 ? "Removed" : "Prized"} ${Math.abs(quantity)} ${item.name}`];
}

function setter(name: string, lo: number, hi: number, apply: (v: number, env: ModEnv) => void): Command {
  return (args, env) => {
    const v = int(args);
    if (v === undefined || v < lo || v > hi) return [`Usage: *${name} <${lo}-${hi}>`];
    apply(v, env);
    return [`${name[0].toUpperCase()}${name.slice(1)} set to ${v}`];
  };
}

function find(list: readonly { id: number; name: string; itemType?: number }[], text: string, env: ModEnv, what: "Items" | "Vehicles"): Lines {
  const t = text.trim().toLowerCase();
  if (!t) return [`Usage: *find${what === "Items" ? "item" : "vehicle"} <text>`];
  const hits = list.filter((i) => String(i.id) === t || i.name.toLowerCase().includes(t)).slice(0, 15);
  return [`--- ${what} matching ${text.trim()}`, ...hits.map((i) => `[${i.id}] ${i.name}${what === "Items" ? ` (${env.itemTypeName(i.itemType)})` : ""}`)];
}

function resetGame(env: ModEnv): Lines {
  const g = env.game();
  heal(g);
  g?.setPlayerBounty(0);
  g?.setPlayerExperience(0);
  g?.resetAllDummies();
  return ["Game reset — all vehicles restored"];
}

function profile(env: ModEnv): Lines {
  const h = env.game()?.getHudData();
  const inv = [...env.inventory()].map(([id, q]) => `${env.items().find((i) => i.id === id)?.name ?? `#${id}`} x${q}`);
  return [
    `Profile: ${env.alias()} — ${env.vehicleName()}`,
    `Kills ${h?.kills ?? 0}  Deaths ${h?.deaths ?? 0}  Bounty ${h?.bounty ?? 0}  Cash ${env.cash()}  Exp ${h?.experience ?? 0}`,
    `Inventory: ${inv.join(", ") || "empty"}`,
  ];
}

function timer(args: string, env: ModEnv, state: ModState): Lines {
  const a = args.trim().toLowerCase();
  if (a === "off" || a === "stop") {
    state.timer = { endTime: 0, active: false };
    return ["Game timer stopped"];
  }
  const minutes = int(a);
  if (minutes === undefined || minutes <= 0) return ["Usage: *timer <minutes|off|stop>"];
  state.timer = { endTime: env.now() + minutes * 60000, active: true };
  return [`Game timer set: ${minutes} minute${minutes > 1 ? "s" : ""}`];
}

function ticker(args: string, _env: ModEnv, state: ModState): Lines {
  const clear = /^clear(?:\s+([1-4]))?$/i.exec(args.trim());
  if (clear) {
    if (clear[1]) state.tickers.delete(Number(clear[1]));
    else state.tickers.clear();
    return [clear[1] ? `Ticker ${clear[1]} cleared` : "Tickers cleared"];
  }
  const set = /^([1-4])\s+(.+)$/.exec(args.trim());
  if (!set) return ["Usage: *ticker <1-4> <text> | *ticker clear [1-4]"];
  state.tickers.set(Number(set[1]), set[2]);
  return [`Ticker ${set[1]}: ${set[2]}`];
}

const CONFIRMATIONS: Record<string, (args: string, env: ModEnv, state: ModState) => Lines> = {
  allow: (a) => (a.trim() ? [`Allowed ${a.trim()}`] : ["Usage: *allow <name>"]),
  block: (a, env) => {
    const m = /^(\S+)\s+(\d+)\s*(?:,\s*(.*))?$/.exec(a.trim());
    if (!m) return ["Usage: *block <name> <minutes>,<reason>"];
    env.addBlock(m[1], m[3]?.trim() || "No reason", Number(m[2]));
    return [`Blocked ${m[1]} for ${m[2]} minutes (${m[3]?.trim() || "No reason"})`];
  },
  blocklist: (_a, env) => (env.blocks().length ? env.blocks().map((b) => `${b.alias}: ${b.reason}`) : ["No blocked players"]),
  blockremove: (a, env) => {
    if (!a.trim()) return ["Usage: *blockremove <name>"];
    env.removeBlock(a.trim());
    return [`Block removed: ${a.trim()}`];
  },
  enable: (a) => [`Enabled ${a.trim()}`.trim()],
  disable: (a) => [`Disabled ${a.trim()}`.trim()],
  specquiet: () => ["Spectator chat quieted"],
  silence: (a) => (a.trim() ? [`Silenced ${a.trim()}`] : ["Usage: *silence <name>"]),
  shutup: (a) => (a.trim() ? [`Shut up ${a.trim()}`] : ["Usage: *shutup <name>"]),
  switch: (a) => (a.trim() ? [`Switched ${a.trim()}`] : ["Usage: *switch <name>"]),
  teamname: (a) => (a.trim() ? [`Team names: ${a.split(",").map((t) => t.trim()).join(", ")}`] : ["Usage: *teamname a,b,c"]),
  teamprofile: () => ["Team profile shown"],
  poll: (a) => (a.trim() ? [`Poll: ${a.trim()}`] : ["Usage: *poll <question>"]),
  startmatch: (_a, env, state) => {
    state.matchMode = !state.matchMode;
    state.arenaLocked = state.matchMode;
    return [state.matchMode ? "Match mode ON — arena locked, spectators silenced" : "Match mode OFF"];
  },
  sub: (a) => (a.trim() ? [`Substituted ${a.trim()}`] : ["Usage: *sub <name>"]),
  addball: () => ["Ball added"],
  removeball: () => ["Ball removed"],
  getball: () => ["Ball summoned"],
  setscore: (a) => (/^\d+\s*,\s*\d+$/.test(a.trim()) ? [`Score set to ${a.trim()}`] : ["Usage: *setscore s1,s2"]),
  grant: (a) => (a.trim() ? [`Arena ownership granted to ${a.trim()}`] : ["Usage: *grant <name>"]),
  info: (a) => (a.trim() ? [`Info: ${a.trim()}`] : ["Usage: *info <name>"]),
  kick: (a) => (a.trim() ? [`Kicked ${a.trim()}`] : ["Usage: *kick <name>"]),
  skill: (a) => (a.trim() ? [`Skill ${a.trim()}`] : ["Usage: *skill <id>"]),
  auth: () => ["Authenticated (playground)"],
};

const COMMANDS: Record<string, Command> = {
  warp: (a, env) => warp(a, env),
  summon: (a, env) => summon(a, env),
  kill: (a, env) => killCommand(a, env),
  heal: (_a, env) => {
    heal(env.game());
    return ["Healed"];
  },
  prize: (a, env) => (a.trim() ? prize(a, env) : ["Usage: *prize <item>[:qty]"]),
  cash: setter("cash", 0, Number.MAX_SAFE_INTEGER, (v, env) => env.setCash(v)),
  bounty: setter("bounty", 0, 30000, (v, env) => env.game()?.setPlayerBounty(v)),
  exp: setter("experience", 0, Number.MAX_SAFE_INTEGER, (v, env) => env.game()?.setPlayerExperience(v)),
  finditem: (a, env) => find(env.items(), a, env, "Items"),
  findvehicle: (a, env) => find(env.vehicles(), a, env, "Vehicles"),
  arena: (a, env) => {
    if (!a.trim()) return ["Usage: *arena <text>"];
    env.say(a.trim(), "arena");
    return [];
  },
  zone: (a, env) => {
    if (!a.trim()) return ["Usage: *zone <text>"];
    env.say(`[Zone] ${a.trim()}`, "arena");
    return [];
  },
  spec: (a, env) => {
    if (a.trim().toLowerCase() !== "all") return ["Usage: *spec all"];
    if (env.connected()) env.sendPlayerJoin(-1);
    else env.setSpectating(true);
    return ["All players forced into spectator mode"];
  },
  lock: (_a, _env, state) => {
    state.arenaLocked = !state.arenaLocked;
    return [`Arena ${state.arenaLocked ? "LOCKED" : "UNLOCKED"}`];
  },
  scramble: (_a, env) => {
    const g = env.game();
    if (!g) return ["No game running"];
    for (let i = 0; i < g.getDummyCount(); i++) g.setDummyTeam(i, env.random() < 0.5 ? "player" : "enemy");
    return ["Teams scrambled"];
  },
  timer,
  ticker,
  reset: (_a, env) => resetGame(env),
  restart: (_a, env) => {
    env.game()?.resetAllDummies();
    return ["Game restarted — bots reset"];
  },
  endgame: () => ["Game ended"],
  profile: (_a, env) => profile(env),
  wipe: (a, env) => {
    if (a.trim().toLowerCase() !== "all") return ["Usage: *wipe all"];
    env.resetInventory();
    env.setCash(0);
    env.game()?.setPlayerBounty(0);
    env.game()?.setPlayerExperience(0);
    env.game()?.resetAllDummies();
    return ["Wiped: inventory, cash, bounty and experience reset"];
  },
  noammo: (_a, env, state) => {
    state.noAmmo = !state.noAmmo;
    env.setNoAmmo(state.noAmmo);
    return [`Infinite ammo ${state.noAmmo ? "ON" : "OFF"}`];
  },
  god: (_a, env, state) => {
    if (env.connected()) return ["God mode is disabled while in a zone"];
    state.god = !state.god;
    env.setGodMode(state.god);
    return [`God mode ${state.god ? "ON" : "OFF"}`];
  },
  watchmod: (_a, _env, state) => {
    state.watchMod = !state.watchMod;
    return [`Mod watch ${state.watchMod ? "ON" : "OFF"}`];
  },
  flags: (_a, env) => {
    const flags = env.flags();
    return flags.length ? flags.map((f) => `Flag ${f.id}: ${Math.floor(f.x / TILE_PX)},${Math.floor(f.y / TILE_PX)} (team ${f.team})`) : ["No flags in this zone"];
  },
  unspec: (a, env) => env.unspec(a) ?? [],
  objprobe: (_a, env, state) => {
    env.game()?.toggleObjProbe();
    state.objProbe = !state.objProbe;
    return [`Object probe ${state.objProbe ? "ON" : "OFF"} (output to the console)`];
  },
  record: async (a, env) => [await (a.trim().toLowerCase() === "save" ? env.recorder.save() : env.recorder.toggle())],
  statedump: (a, env) => {
    const asked = a.trim() ? int(a) : DEFAULT_STATE_DUMP;
    if (asked === undefined || asked <= 0) return ["Usage: *statedump [rows]"];
    const rows = Math.min(asked, MAX_STATE_DUMP);
    env.stateDump(rows);
    return [`State dump: ${rows} rows every 33 ms to the console`];
  },
  projlog: async (a, env) => {
    if (env.projLog.active()) return [await env.projLog.stop()];
    const asked = a.trim() ? int(a) : DEFAULT_PROJ_LOG;
    if (asked === undefined || asked <= 0) return ["Usage: *projlog [max]"];
    const n = env.projLog.start(asked);
    return [`Projlog started (max ${n} events) — *projlog to stop & save`];
  },
};
COMMANDS.goto = COMMANDS.warp;
COMMANDS.experience = COMMANDS.exp;
COMMANDS.arenalock = COMMANDS.lock;
COMMANDS.startgame = COMMANDS.restart;
Object.assign(COMMANDS, CONFIRMATIONS);

/** Runs a local moderator command: its answer lines, or null when there is no such command. */
export function runLocalCommand(name: string, args: string, env: ModEnv, state: ModState): Lines | Promise<Lines> | null {
  const bot = botCommand(name, args, env);
  if (bot) return bot;
  const command = COMMANDS[name];
  return command ? command(args, env, state) : null;
}
