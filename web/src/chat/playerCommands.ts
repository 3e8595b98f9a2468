// The player commands that the client answers itself beyond chat and channels: the offline
// squad bookkeeping, ignore lists and marks, value prints, team lists, display toggles and the
// classic-interface settings. Every answer is a list of feedback lines; a bad argument answers
// the command's usage line and changes nothing.
import type { StoreApi } from "zustand";
import type { InventoryStore, MarkStyle } from "../stores/inventoryStore";

export interface PlayerStats {
  kills: number;
  deaths: number;
  bounty: number;
  experience: number;
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  x: number;
  y: number;
  vehicleName?: string;
}

export interface BotInfo {
  name: string;
  team: string;
}

export interface ResourceLine {
  name: string;
  quantity: number;
  /** Weight of one item in kg. */
  weight: number;
}

export interface PlayerEnv {
  inventory: StoreApi<InventoryStore>;
  /** The game strip's display and debug settings. */
  overlays: { get(): Record<string, unknown>; set(patch: Record<string, unknown>): void };
  /** The classic interface's layout settings ("legacyUi.sizes"). */
  legacySizes: { get(): Record<string, unknown>; set(patch: Record<string, unknown>): void };
  alias(): string;
  connected(): boolean;
  stats?(): PlayerStats | undefined;
  respawn?(): void;
  kill?(): void;
  refillAmmo?(): void;
  setGameSpeed?(v: number): void;
  /** End of the running game timer (ms, same clock as now), if any. */
  timerEndsAt?(): number | undefined;
  now(): number;
  sessionStart: number;
  zoneName(): string;
  bots?(): BotInfo[];
  teams?(): string[];
  team?(): string;
  setTeam?(name: string): void;
  resources?(): { lines: ResourceLine[]; maxWeight: number };
  flags?(): string[];
  structures?(): string[];
  viewport?(): { width: number; height: number; dpr: number };
  setRadarSize?(n: number): void;
  setViewPreset?(k: number, p: number): void;
  /** The camera's view offset in the facing direction, percent. */
  setViewOffset?(p: number): void;
  toggleFullscreen?(): void;
  resetUi?(): void;
  openMacros?(): void;
  hidden: { value: boolean };
}

type Lines = string | string[] | undefined;
type Handler = (args: string, p: PlayerEnv) => Lines;

const inv = (p: PlayerEnv) => p.inventory.getState();
const onOff = (v: boolean) => (v ? "ON" : "OFF");
const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

function numberArg(text: string, lo: number, hi: number): number | undefined {
  const t = text.trim();
  const v = Number(t);
  return t !== "" && Number.isFinite(v) && v >= lo && v <= hi ? v : undefined;
}

function clock(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

// ---- squad (offline bookkeeping) ----

function ownerOnly(p: PlayerEnv, what: string): string | undefined {
  const s = inv(p);
  if (!s.squadName) return "You are not in a squad";
  return s.squadOwner === "self" ? undefined : `Only the squad owner can ${what}`;
}

const SQUAD: Record<string, Handler> = {
  squad: (_a, p) => {
    const s = inv(p);
    if (!s.squadName) return "You are not in a squad — ?squadcreate <name>:<password>";
    const owner = s.squadOwner === "self" ? p.alias() : s.squadOwner;
    return [`Squad: ${s.squadName} (Owner: ${owner})`, `Members: ${[p.alias(), ...s.squadMembers].join(", ")}`];
  },
  squadcreate: (args, p) => {
    const [name, password = ""] = args.split(":").map((x) => x.trim());
    if (!name) return "Usage: ?squadcreate <name>:<password>";
    if (inv(p).squadName) return `You are already in squad ${inv(p).squadName} — ?squadleave first`;
    inv(p).createSquad(name, password);
    return `Squad created: ${name}`;
  },
  squadleave: (_a, p) => {
    const name = inv(p).squadName;
    if (!name) return "You are not in a squad";
    inv(p).leaveSquad();
    return `Left squad ${name}`;
  },
  squaddissolve: (_a, p) => {
    const refused = ownerOnly(p, "dissolve the squad");
    if (refused) return refused;
    const name = inv(p).squadName;
    inv(p).dissolveSquad();
    return `Squad ${name} dissolved`;
  },
  squadkick: (args, p) => {
    const who = args.trim();
    if (!who) return "Usage: ?squadkick <alias>";
    const refused = ownerOnly(p, "kick members");
    if (refused) return refused;
    if (!inv(p).squadMembers.some((m) => same(m, who))) return `${who} is not in your squad`;
    inv(p).kickFromSquad(who);
    return `${who} was kicked from the squad`;
  },
  squadrename: (args, p) => {
    const name = args.trim();
    if (!name) return "Usage: ?squadrename <name>";
    const refused = ownerOnly(p, "rename the squad");
    if (refused) return refused;
    inv(p).renameSquad(name);
    return `Squad renamed to ${name}`;
  },
  squadtransfer: (args, p) => {
    const who = args.trim();
    if (!who) return "Usage: ?squadtransfer <alias>";
    const refused = ownerOnly(p, "transfer ownership");
    if (refused) return refused;
    if (!inv(p).squadMembers.some((m) => same(m, who))) return `${who} is not in your squad`;
    inv(p).transferOwnership(who);
    return `Squad ownership transferred to ${who}`;
  },
  squadpassword: (args, p) => {
    const pw = args.trim();
    if (!pw) return "Usage: ?squadpassword <password>";
    const refused = ownerOnly(p, "change the password");
    if (refused) return refused;
    inv(p).setSquadPassword(pw);
    return "Squad password changed";
  },
  squadinvite: (args, p) => {
    const m = /^(add|remove):([^:]+)/i.exec(args.trim());
    if (!m) return "Usage: ?squadinvite add:<alias> or remove:<alias>";
    const refused = ownerOnly(p, "send invitations");
    if (refused) return refused;
    const who = m[2].trim();
    if (m[1].toLowerCase() === "add") {
      inv(p).inviteToSquad(who);
      return `Invited ${who} to ${inv(p).squadName}`;
    }
    if (!inv(p).squadInvitesSent.some((i) => i.alias === who)) return `No invitation for ${who}`;
    inv(p).revokeInvite(who);
    return `Invitation for ${who} revoked`;
  },
  squadlistinvites: (args, p) => {
    if (args.trim().toLowerCase() === "player") {
      const got = inv(p).squadInvitesReceived;
      return got.length ? ["Your invitations:", ...got.map((i) => `${i.squad} (from ${i.from})`)] : "You have no invitations";
    }
    const sent = inv(p).squadInvitesSent;
    return sent.length ? ["Outstanding invitations:", ...sent.map((i) => `${i.alias} → ${i.squad}`)] : "No outstanding invitations";
  },
  squadiresponse: (args, p) => {
    const m = /^(accept|reject):(.+)$/i.exec(args.trim());
    if (!m) return "Usage: ?squadiresponse accept:<squad> or reject:<squad>";
    const squad = m[2].trim();
    if (!inv(p).squadInvitesReceived.some((i) => i.squad === squad)) return `No invitation from ${squad}`;
    if (m[1].toLowerCase() === "accept") {
      if (inv(p).squadName) return `You are already in squad ${inv(p).squadName} — ?squadleave first`;
      inv(p).acceptInvite(squad);
      return `Joined squad ${squad}`;
    }
    inv(p).rejectInvite(squad);
    return `Invitation from ${squad} rejected`;
  },
};
SQUAD.squadlist = SQUAD.squad;
SQUAD.squadchart = SQUAD.squad;

// ---- ignore, marks, hide ----

const SHAPES: MarkStyle["shape"][] = ["dot", "square", "triangle", "diamond", "cross", "star"];
const COLOUR_NAMES = ["white", "red", "orange", "yellow", "green", "cyan", "blue", "purple", "pink"];

function parseShape(text: string): MarkStyle["shape"] | undefined {
  const t = text.toLowerCase();
  if (/^[1-6]$/.test(t)) return SHAPES[Number(t) - 1];
  return SHAPES.find((s) => s === t);
}

/** A colour code 1-9, a colour name, or "#" and 3-8 hex digits (kept as typed for the store to map). */
function parseColour(text: string): string | undefined {
  const t = text.toLowerCase();
  if (/^[1-9]$/.test(t) || COLOUR_NAMES.includes(t)) return t;
  return /^#[0-9a-f]{3,8}$/.test(t) ? t : undefined;
}

function ignoreToggle(field: "ignoreList" | "accountIgnoreList", label: string): Handler {
  return (args, p) => {
    const who = args.trim();
    const list = inv(p)[field];
    if (!who) return list.length ? `${label}: ${list.join(", ")}` : `${label} is empty`;
    const added = field === "ignoreList" ? inv(p).toggleIgnore(who) : inv(p).toggleAccountIgnore(who);
    return added ? `Ignoring ${who}` : `No longer ignoring ${who}`;
  };
}

const SOCIAL: Record<string, Handler> = {
  ignore: ignoreToggle("ignoreList", "Ignore list"),
  accountignore: ignoreToggle("accountIgnoreList", "Account ignore list"),
  ignorelist: (_a, p) => [
    `Ignored (${inv(p).ignoreList.length}): ${inv(p).ignoreList.join(", ") || "none"}`,
    `Account ignored (${inv(p).accountIgnoreList.length}): ${inv(p).accountIgnoreList.join(", ") || "none"}`,
  ],
  ignoresave: (_a, p) => `Ignore list saved (${inv(p).ignoreList.length + inv(p).accountIgnoreList.length} entries)`,
  marksave: (_a, p) => `Marks saved (${inv(p).markedPlayers.length} players)`,
  mark: (args, p) => {
    const [who = "", ...rest] = args.split(",").map((x) => x.trim());
    if (!who) return "Usage: ?mark <name>[, shape 1-6][, colour 1-9 or #hex]";
    let shape: MarkStyle["shape"] | undefined;
    let colour: string | undefined;
    for (const part of rest.filter(Boolean)) {
      const s = shape === undefined ? parseShape(part) : undefined;
      if (s) shape = s;
      else if (colour === undefined && parseColour(part)) colour = parseColour(part);
      else return "Usage: ?mark <name>[, shape 1-6][, colour 1-9 or #hex]";
    }
    if (shape === undefined && colour === undefined) return inv(p).toggleMark(who) ? `Marked ${who}` : `Unmarked ${who}`;
    inv(p).setMarkStyle(who, { shape: shape ?? inv(p).markStyles[who]?.shape ?? "dot", ...(colour ? { color: colour } : {}) });
    const style = inv(p).markStyles[who];
    return `Marked ${who} (${style.shape}, ${style.color})`;
  },
  hide: (_a, p) => {
    p.hidden.value = !p.hidden.value;
    return p.hidden.value ? "You are now hidden from ?find" : "You are visible to ?find again";
  },
};

// ---- prints ----

const PRINTS: Record<string, Handler> = {
  score: (_a, p) => {
    const s = p.stats?.();
    if (!s) return "No score yet";
    const kd = s.deaths > 0 ? s.kills / s.deaths : s.kills;
    return `Kills: ${s.kills}  Deaths: ${s.deaths}  K/D: ${kd.toFixed(2)}`;
  },
  bounty: (_a, p) => `Bounty: ${p.stats?.()?.bounty ?? 0}`,
  cash: (_a, p) => `Cash: $${inv(p).cash}`,
  exp: (_a, p) => `Experience: ${p.stats?.()?.experience ?? 0}`,
  usage: (_a, p) => `Session time: ${clock(p.now() - p.sessionStart)}`,
  timer: (_a, p) => {
    const end = p.timerEndsAt?.();
    return end !== undefined && end > p.now() ? `Time left: ${clock(end - p.now())}` : "No game timer active";
  },
  info: (_a, p) => {
    const s = p.stats?.();
    const lines = [`Alias: ${p.alias()}  Zone: ${p.zoneName()}`];
    if (s) {
      lines.push(`Vehicle: ${s.vehicleName ?? "unknown"}  HP: ${Math.ceil(s.hp)}/${s.maxHp}  Energy: ${Math.floor(s.energy)}/${s.maxEnergy}`);
      lines.push(`Position: ${Math.floor(s.x / 16)},${Math.floor(s.y / 16)}  Bounty: ${s.bounty}  Cash: $${inv(p).cash}`);
    }
    return lines;
  },
  find: (args, p) => {
    const who = args.trim();
    if (!who) return "Usage: ?find <name>";
    if (same(who, p.alias())) return p.hidden.value ? `Player ${who} not found` : [`${p.alias()} is in ${p.zoneName()}`, "Arena: Playground"];
    const bot = p.bots?.().find((b) => same(b.name.replace(/ \(\d+\)$/, ""), who) || same(b.name, who));
    return bot ? [`${bot.name} is in ${p.zoneName()}`, "Arena: Playground"] : `Player ${who} not found`;
  },
  resources: (_a, p) => {
    const r = p.resources?.();
    if (!r) return "No inventory";
    const total = r.lines.reduce((sum, l) => sum + l.quantity * l.weight, 0);
    return [
      `Item types: ${r.lines.length}`,
      `Weight: ${total.toFixed(1)} kg of ${r.maxWeight} kg (${r.maxWeight > 0 ? Math.round((total / r.maxWeight) * 100) : 0}%)`,
    ];
  },
  flags: (_a, p) => {
    const list = p.flags?.() ?? [];
    return list.length ? [`Flags (${list.length}):`, ...list] : "No flags in this zone";
  },
  struct: (_a, p) => {
    const list = p.structures?.() ?? [];
    return list.length ? [`Structures (${list.length}):`, ...list] : "No structures in this zone";
  },
};
PRINTS.experience = PRINTS.exp;
PRINTS.structures = PRINTS.struct;

// ---- teams ----

function teamCounts(p: PlayerEnv): Map<string, string[]> {
  const byTeam = new Map<string, string[]>();
  const add = (team: string, name: string) => byTeam.set(team, [...(byTeam.get(team) ?? []), name]);
  add(p.team?.() ?? "Player", p.alias());
  for (const b of p.bots?.() ?? []) add(b.team, b.name);
  return byTeam;
}

const TEAMS: Record<string, Handler> = {
  team: (args, p) => {
    const name = args.trim();
    if (!name) return `Team: ${p.team?.() ?? "none"}`;
    const teams = p.teams?.() ?? [];
    if (teams.length === 0) return "No teams configured";
    const hit = teams.find((t) => same(t, name)) ?? teams.find((t) => t.toLowerCase().startsWith(name.toLowerCase()));
    if (!hit) return [`No team named ${name}`, `Teams: ${teams.join(", ")}`];
    p.setTeam?.(hit);
    return `Joined team ${hit}`;
  },
  teaminfo: (_a, p) => [...teamCounts(p)].map(([team, names]) => `${team} (${names.length}): ${names.join(", ")}`),
  online: (_a, p) => {
    const total = [...teamCounts(p).values()].reduce((n, l) => n + l.length, 0);
    return `Players online: ${total} (Playground)`;
  },
};
TEAMS.playerchart = TEAMS.teaminfo;

// ---- settings ----

function setInventoryNumber(field: "nameWidth" | "soundDelay", lo: number, hi: number, label: string, unit = ""): Handler {
  return (args, p) => {
    const v = numberArg(args, lo, hi);
    if (v === undefined) return `Usage: ?${field.toLowerCase()} <${lo}-${hi}> (now ${inv(p)[field]})`;
    p.inventory.setState({ [field]: Math.round(v) } as Partial<InventoryStore>);
    return `${label}: ${Math.round(v)}${unit}`;
  };
}

const SETTINGS: Record<string, Handler> = {
  namewidth: setInventoryNumber("nameWidth", 20, 400, "Name width", " px"),
  sounddelay: setInventoryNumber("soundDelay", 0, 60, "Sound delay", " s"),
  viewpercent: (args, p) => {
    const parts = args.trim().split(/\s+/).filter(Boolean);
    if (parts.length === 2) {
      const k = numberArg(parts[0], 1, 4);
      const v = numberArg(parts[1], 0, 100);
      if (k === undefined || v === undefined || !Number.isInteger(k)) return "Usage: ?viewpercent <0-100> or ?viewpercent <1-4> <0-100>";
      p.setViewPreset?.(k, Math.round(v));
      return `View offset preset ${k} (Alt+${k}): ${Math.round(v)}%`;
    }
    const v = parts.length === 1 ? numberArg(parts[0], 0, 100) : undefined;
    if (v === undefined) return "Usage: ?viewpercent <0-100> or ?viewpercent <1-4> <0-100>";
    p.inventory.setState({ viewPercent: Math.round(v) });
    p.setViewOffset?.(Math.round(v));
    return `View offset: ${Math.round(v)}%`;
  },
  radarsize: (args, p) => {
    const v = numberArg(args, 50, 500);
    if (v === undefined) return "Usage: ?radarsize <50-500> (default: 160)";
    p.setRadarSize?.(Math.round(v));
    return `Radar size: ${Math.round(v)} (default: 160)`;
  },
  renderscale: (args, p) => {
    const a = args.trim().toLowerCase();
    let scale: number | undefined;
    if (a === "") scale = Number(p.overlays.get().renderScale ?? 0);
    else if (a === "auto" || a === "0") scale = 0;
    else scale = numberArg(a, 0.5, 4);
    if (scale === undefined || !Number.isFinite(scale)) return "Usage: ?renderscale [auto|0.5-4]";
    if (a !== "") p.overlays.set({ renderScale: scale });
    const vp = p.viewport?.() ?? { width: 1280, height: 720, dpr: 1 };
    const effective = scale === 0 ? vp.dpr : scale;
    const mp = (vp.width * vp.height * effective * effective) / 1e6;
    return `Render scale: ${scale === 0 ? `auto (${effective.toFixed(2)}×)` : `${effective}×`} — ${mp.toFixed(2)} MP per frame`;
  },
  fullscreen: (_a, p) => {
    if (!p.toggleFullscreen) return "Full screen is not available here";
    p.toggleFullscreen();
    return undefined;
  },
  resetui: (_a, p) => {
    p.resetUi?.();
    return "UI panels reset to default positions";
  },
  macros: (_a, p) => {
    p.openMacros?.();
    return p.openMacros ? undefined : "The macro panel is not available here";
  },
};

// ---- game actions ----

const ACTIONS: Record<string, Handler> = {
  spawn: (_a, p) => {
    if (!p.respawn) return "No vehicle to respawn";
    p.respawn();
    return "Vehicle respawned";
  },
  kill: (_a, p) => {
    if (!p.kill) return "No vehicle to destroy";
    p.kill();
    return "Vehicle destroyed";
  },
  ammo: (_a, p) => {
    p.refillAmmo?.();
    return "Ammo refilled";
  },
  speed: (args, p) => {
    if (p.connected()) return "Speed control disabled in online zones";
    const v = numberArg(args, 0.25, 4);
    if (v === undefined) return "Usage: ?speed <0.25-4>";
    p.setGameSpeed?.(v);
    return `Game speed: ${v}×`;
  },
};

// ---- display toggles of the game strip ----

type Toggle = [key: string, label: string];
const TOGGLES: Record<string, Toggle> = {
  showphysics: ["showPhysics", "Physics overlay"],
  sp: ["showPhysics", "Physics overlay"],
  showvision: ["showVision", "Vision overlay"],
  sv: ["showVision", "Vision overlay"],
  los: ["showLOS", "Line of sight"],
  combatawareness: ["showLOS", "Line of sight"],
  hitimpact: ["showHitImpact", "Hit impact markers"],
  showterrain: ["showTerrain", "Terrain overlay"],
  greyscale: ["greyscale", "Greyscale"],
  grayscale: ["greyscale", "Greyscale"],
  dynamiczoom: ["dynamicZoom", "Dynamic zoom"],
  autozoom: ["dynamicZoom", "Dynamic zoom"],
  killfeed: ["showKillFeed", "Kill feed"],
  mousemove: ["mouseMove", "Mouse movement"],
  fakealpha: ["fakeAlpha", "Fake alpha"],
  frameprof: ["frameProfiler", "Frame profiler"],
};
/** Toggles whose unset value means on. */
const DEFAULT_ON = new Set(["showKillFeed"]);

const HITBOX_LAYERS: Record<string, string> = {
  trigger: "trigger", radii: "trigger", radius: "trigger", physics: "physics", phys: "physics", physical: "physics",
  paths: "paths", sweeps: "paths", sweep: "paths", miss: "miss", nearmiss: "miss", near: "miss", vel: "vel",
  velocity: "vel", pkt: "pkt", fx: "fx", interact: "interact",
};

function flip(p: PlayerEnv, key: string): boolean {
  const current = p.overlays.get()[key];
  const on = current === undefined ? DEFAULT_ON.has(key) : Boolean(current);
  p.overlays.set({ [key]: !on });
  return !on;
}

const DISPLAY: Record<string, Handler> = {
  showfog: (args, p) => {
    const a = args.trim().toLowerCase();
    if (a && !["on", "off", "auto"].includes(a)) return "Usage: ?showfog [on|off|auto]";
    const mode = a || (p.overlays.get().fogMode === "on" ? "off" : "on");
    p.overlays.set({ fogMode: mode });
    return `Fog overlay: ${mode}`;
  },
  showvehicle: (_a, p) => {
    const order = ["off", "self", "all"];
    const current = p.overlays.get().showVehicle;
    const at = order.indexOf(typeof current === "string" ? current : current ? "all" : "off");
    const next = order[(at + 1) % 3];
    p.overlays.set({ showVehicle: next });
    return `Vehicle outlines: ${next}`;
  },
  hitbox: (args, p) => {
    const a = args.trim().toLowerCase();
    if (!a) return `Hitbox debug ${onOff(flip(p, "hitbox"))}`;
    const layer = HITBOX_LAYERS[a];
    if (!layer) return "Usage: ?hitbox [trigger|physics|paths|miss|vel|pkt|fx|interact]";
    const layers = { ...((p.overlays.get().hitboxLayers as Record<string, boolean>) ?? {}) };
    layers[layer] = !layers[layer];
    p.overlays.set({ hitbox: true, hitboxLayers: layers });
    return `Hitbox layer ${layer} ${onOff(layers[layer])}`;
  },
  fade: (args, p) => {
    const v = numberArg(args, 0, 100);
    if (v === undefined) return "Usage: ?fade <0-100>";
    p.overlays.set({ envFade: v / 100 });
    return `Environment fade: ${Math.round(v)}%`;
  },
  font: (_a, p) => {
    const next = p.overlays.get().hudFontMode === "css" ? "bitmap" : "css";
    p.overlays.set({ hudFontMode: next });
    return `HUD font: ${next === "css" ? "CSS" : "Bitmap"}`;
  },
  sort: (_a, p) => {
    const next = ((Number(p.overlays.get().sortMode ?? 1) || 0) + 1) % 8;
    p.overlays.set({ sortMode: next });
    return `Sprite sort mode: ${String.fromCharCode(65 + next)}`;
  },
  hitaudit: (args, p) => {
    if (args.trim().toLowerCase() === "save") return p.overlays.get().hitAudit ? "Hit audit: nothing recorded yet" : "Hit audit is off — ?hitaudit to start";
    return `Hit audit ${onOff(flip(p, "hitAudit"))}`;
  },
};
DISPLAY.hb = DISPLAY.hitbox;
for (const [name, [key, label]] of Object.entries(TOGGLES)) DISPLAY[name] = (_a, p) => `${label} ${onOff(flip(p, key))}`;

// ---- classic interface ----

const LEGACY: Record<string, Handler> = {
  legacyui: (args, p) => {
    const a = args.trim().toLowerCase();
    if (a === "") return `Classic UI ${onOff(flip(p, "legacyUi"))}`;
    if (a === "off") {
      p.overlays.set({ legacyUi: false });
      return "Classic UI OFF";
    }
    if (a === "hd" || a === "hd2") {
      p.overlays.set({ legacyUi: true });
      p.legacySizes.set({ hd: a });
      return `Classic UI ON (${a.toUpperCase()} art)`;
    }
    if (a === "strict" || a === "raw") {
      p.overlays.set({ legacyUi: true, legacyUiMode: a });
      return `Classic UI ON (${a})`;
    }
    return "Usage: ?legacyui [hd|hd2|strict|raw|off]";
  },
  legacyskin: (args, p) => {
    const a = args.trim().toLowerCase();
    if (!["uiart", "uimode", "cruiart", "cfg"].includes(a)) return "Usage: ?legacyskin uiart|uimode|cruiart|cfg";
    p.legacySizes.set({ skin: a });
    return `Classic UI skin: ${a}`;
  },
  legacygauge: (args, p) => {
    const [dx, dy] = args.trim().split(/\s+/).map((x) => numberArg(x, -64, 64));
    if (dx === undefined || dy === undefined) return "Usage: ?legacygauge <dx> <dy> (-64 to 64)";
    p.legacySizes.set({ gaugeDx: Math.round(dx), gaugeDy: Math.round(dy) });
    return `Classic gauges offset: ${Math.round(dx)}, ${Math.round(dy)}`;
  },
  legacyseam: (args, p) => {
    const v = numberArg(args, -4, 8);
    if (v === undefined) return "Usage: ?legacyseam <-4 to 8>";
    p.legacySizes.set({ seamOverlap: Math.round(v) });
    return `Classic seam overlap: ${Math.round(v)} px`;
  },
  legacycursor: (args, p) => {
    const a = args.trim().toLowerCase();
    if (a === "off") {
      p.overlays.set({ legacyCursor: null });
      return "Classic cursor OFF";
    }
    const v = numberArg(a, 0, 3);
    if (v === undefined || !Number.isInteger(v)) return "Usage: ?legacycursor <0-3|off>";
    p.overlays.set({ legacyCursor: v });
    return `Classic cursor: ${v}`;
  },
};

export const PLAYER_COMMANDS: Readonly<Record<string, Handler>> = {
  ...SQUAD, ...SOCIAL, ...PRINTS, ...TEAMS, ...SETTINGS, ...ACTIONS, ...DISPLAY, ...LEGACY,
};

/** Runs a player command of this table; undefined when the name is not one of them. */
export function runPlayerCommand(name: string, args: string, p: PlayerEnv): string[] | undefined {
  const handler = PLAYER_COMMANDS[name];
  if (!handler) return undefined;
  const out = handler(args, p);
  return typeof out === "string" ? [out] : out ?? [];
}
