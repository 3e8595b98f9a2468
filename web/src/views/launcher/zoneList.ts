// The zone launcher's list: the local server's entry, the directory's zones with their pings
// and populations, the legacy zone list fallback, and what is shown in which order.
import type { ServerConfig } from "../../stores/localServerStore";

export interface LauncherZone {
  name: string;
  cfgFile: string;
  description: string;
  /** Negative: unknown. */
  players: number;
  maxPlayers: number;
  ping: number | null;
  address: string;
  serverPath: string;
  running: boolean;
  /** Absent means alive. */
  alive?: boolean;
}

export interface DirectoryZone {
  name: string;
  description: string;
  player_count: number;
  ip: string;
  port: number;
}

export interface ZoneListEntry {
  name: string;
  description?: string;
  ip: string;
  port: number;
  active: boolean;
}

export type PingRow = [string, number, number, boolean];
export type PopulationRow = [string, number, number, number];

/** The local server's one entry from its configuration and, when running, its population probe. */
export function localEntry(
  serverPath: string,
  config: ServerConfig,
  running: boolean,
  probe: { players: number; ping: number } | null,
): LauncherZone {
  const host = config.bind_ip === "0.0.0.0" || !config.bind_ip ? "127.0.0.1" : config.bind_ip;
  const maxPlayers = Number.parseInt(config.max_players, 10);
  return {
    name: config.zone_name || config.zone_config.replace(/\.cfg$/i, ""),
    cfgFile: `${serverPath}/assets/${config.zone_config}`,
    description: config.zone_description || "Local server",
    players: probe && probe.players >= 0 ? probe.players : 0,
    maxPlayers: Number.isFinite(maxPlayers) ? maxPlayers : 0,
    ping: probe && probe.ping >= 0 ? probe.ping : null,
    address: `${host}:${config.bind_port}`,
    serverPath,
    running,
  };
}

/** The description that marks an entry made from a zone .cfg on this machine. */
export const LOCAL_CONFIG_DESCRIPTION = "Local zone config";

/**
 * The recently entered zone .cfg files as offline entries (no address), named after the file;
 * a .cfg that an entry of `listed` already enters is left out.
 */
export function recentEntries(cfgPaths: readonly string[], listed: readonly LauncherZone[]): LauncherZone[] {
  const known = new Set(listed.map((z) => z.cfgFile));
  return cfgPaths
    .filter((p) => p && !known.has(p))
    .map((cfgFile) => ({
      name: (cfgFile.split(/[/\\]/).pop() ?? cfgFile).replace(/\.cfg$/i, ""),
      cfgFile,
      description: LOCAL_CONFIG_DESCRIPTION,
      players: -1,
      maxPlayers: 0,
      ping: null,
      address: "",
      serverPath: "",
      running: false,
    }));
}

/** Keeps the previous list object when nothing that is shown changed (no needless redraw). */
export function sameLocal(a: LauncherZone[], b: LauncherZone[]): boolean {
  if (a.length !== b.length) return false;
  return a.every((x, i) => {
    const y = b[i];
    return x.cfgFile === y.cfgFile && x.name === y.name && x.address === y.address && x.running === y.running && x.players === y.players;
  });
}

export function directoryEntries(zones: DirectoryZone[], previous: LauncherZone[]): LauncherZone[] {
  const before = new Map(previous.map((z) => [z.address, z]));
  return zones.map((z) => {
    const address = `${z.ip}:${z.port}`;
    const old = before.get(address);
    const entry: LauncherZone = {
      name: z.name,
      cfgFile: "",
      description: z.description,
      players: z.player_count,
      maxPlayers: 0,
      ping: null,
      address,
      serverPath: "",
      running: true,
    };
    if (old) {
      entry.ping = old.ping;
      entry.players = old.players;
      if (old.alive !== undefined) entry.alive = old.alive;
    }
    return entry;
  });
}

export function zoneListEntries(rows: ZoneListEntry[]): LauncherZone[] {
  return rows
    .filter((r) => r.active)
    .map((r) => ({
      name: r.name,
      cfgFile: "",
      description: r.description ?? "",
      players: 0,
      maxPlayers: 0,
      ping: null,
      address: `${r.ip}:${r.port}`,
      serverPath: "",
      running: true,
    }));
}

function splitAddress(address: string): [string, number] {
  const at = address.lastIndexOf(":");
  return [address.slice(0, at), Number(address.slice(at + 1))];
}

export function probeTargets(zones: LauncherZone[]): [string, number][] {
  return zones.filter((z) => z.address).map((z) => splitAddress(z.address));
}

function findRow<R extends [string, number, ...unknown[]]>(rows: R[], zone: LauncherZone): R | undefined {
  const [ip, port] = splitAddress(zone.address);
  return rows.find((r) => r[0] === ip && r[1] === port);
}

/** Ping rows: a reachable zone is alive; a ping is taken only by a zone that has none. */
export function applyPings(zones: LauncherZone[], rows: PingRow[]): LauncherZone[] {
  return zones.map((z) => {
    const row = findRow(rows, z);
    if (!row || !row[3] || row[2] < 0) return z;
    return { ...z, ping: z.ping ?? row[2], alive: true };
  });
}

/** Population rows: a count replaces the count; a response time replaces the ping and marks it alive. */
export function applyPopulations(zones: LauncherZone[], rows: PopulationRow[]): LauncherZone[] {
  return zones.map((z) => {
    const row = findRow(rows, z);
    if (!row) return z;
    const next = { ...z };
    if (row[2] >= 0) next.players = row[2];
    if (row[3] >= 0) {
      next.ping = row[3];
      next.alive = true;
    }
    return next;
  });
}

export function isLocalAddress(address: string): boolean {
  return address.startsWith("127.") || address.startsWith("localhost");
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

export function shownZones(
  local: LauncherZone[],
  online: LauncherZone[],
  showOnline: boolean,
  viewMode: "list" | "gallery",
  search: string,
  offline: LauncherZone[] = [],
): LauncherZone[] {
  const onlineShown = showOnline ? online : [];
  const hideLocal = showOnline && online.some((z) => isLocalAddress(z.address));
  // the offline entries stay: the directory never lists them
  const localShown = [...(hideLocal ? [] : local), ...offline];
  const byName = (a: LauncherZone, b: LauncherZone) => collator.compare(a.name, b.name);
  const all = viewMode === "list" ? [...localShown, ...[...onlineShown].sort(byName)] : [...localShown, ...onlineShown].sort(byName);
  const needle = search.trim().toLowerCase();
  if (!needle) return all;
  return all.filter((z) => z.name.toLowerCase().includes(needle) || z.description.toLowerCase().includes(needle));
}

export function pingText(ping: number | null): string {
  return ping === null ? "—" : `${Math.round(ping / 10) * 10} ms`;
}

export function pingColour(ping: number | null): string | undefined {
  if (ping === null) return undefined;
  if (ping < 50) return "#34d399";
  if (ping < 100) return "#fbbf24";
  if (ping < 1000) return "#fb923c";
  return "#f87171";
}

export function playersText(zone: LauncherZone): string {
  return zone.alive === false ? "off" : String(Math.max(zone.players, 0));
}
