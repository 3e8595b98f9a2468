// What the bot host needs of a local zone before its bots start: each bot's loopback address,
// server.xml's settings, the zone's files read once, and a wait until the zone answers.
import { invoke } from "../ipc/transport";

export const MAX_PRELOAD_BYTES = 64 * 1024 * 1024;
const ZONE_FILE_KEYS = ["LvlFile", "VehFile", "ItmFile", "RpgFile", "LioFile", "NwsFile"] as const;
const ZONE_FILE_EXTENSIONS = ["lvl", "veh", "itm", "rpg", "lio", "nws"] as const;

/** Seat 0 binds 127.0.0.2, seat 47 binds 127.0.0.49: every bot shows the server its own address. */
export function loopbackFor(seat: number): string {
  const n = seat + 2;
  return `127.0.${(n >> 8) % 256}.${n % 256}`;
}

const ENTITIES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };

function decodeEntities(text: string): string {
  return text.replace(/&(#x[0-9a-f]+|#\d+|amp|lt|gt|quot|apos);/gi, (whole, name: string) => {
    const lower = name.toLowerCase();
    if (lower.startsWith("#x")) return String.fromCodePoint(parseInt(lower.slice(2), 16));
    if (lower.startsWith("#")) return String.fromCodePoint(parseInt(lower.slice(1), 10));
    return ENTITIES[lower] ?? whole;
  });
}

/** The value of the first `<name value="..."/>` element of server.xml, outside comments, entities decoded. */
export function serverXmlSetting(xml: string, element: string): string | null {
  const live = xml.replace(/<!--[\s\S]*?(-->|$)/g, "");
  const pattern = new RegExp(`<\\s*${element}\\b[^>]*?\\bvalue\\s*=\\s*(?:"([^"]*)"|'([^']*)')`, "i");
  const match = pattern.exec(live);
  if (!match) return null;
  return decodeEntities(match[1] ?? match[2] ?? "");
}

export function managerPasswordFromServerXml(xml: string): string | null {
  return serverXmlSetting(xml, "managerPassword") || null;
}

export interface PreloadedZone {
  serverXmlPath: string;
  dirs: [string, string];
  files: [string, Uint8Array][];
  bytes: number;
  zoneConfig: string;
  serverXml: string;
}

export interface ZoneFileAccess {
  readFileBytes(path: string): Promise<Uint8Array>;
  listDirectoryFiles(directory: string, extensionPrefix: string): Promise<string[]>;
}

function normalise(path: string): string {
  return path.replace(/\\/g, "/").replace(/\/+$/, "");
}

function folderOf(path: string): string {
  const at = path.lastIndexOf("/");
  return at < 0 ? "." : path.slice(0, at);
}

/** The value of `key=value` in a zone configuration (any case, spaces around "=" allowed). */
function configValue(config: string, key: string): string | null {
  const match = new RegExp(`^[ \\t]*${key}[ \\t]*=(.*)$`, "im").exec(config);
  return match ? match[1].trim() : null;
}

/** Reads server.xml, its zone configuration and the level, vehicle, item, skill, object and news files. */
export async function preloadZone(serverPath: string, access: ZoneFileAccess): Promise<PreloadedZone> {
  const path = normalise(serverPath);
  const isXml = path.toLowerCase().endsWith(".xml");
  const serverDir = isXml ? folderOf(path) : path;
  const serverXmlPath = isXml ? path : `${path}/server.xml`;
  const dirs: [string, string] = [serverDir, `${serverDir}/assets`];
  const files: [string, Uint8Array][] = [];
  let bytes = 0;
  const memo = new Map<string, Promise<Uint8Array | null>>();
  const read = (file: string): Promise<Uint8Array | null> => {
    const key = file.toLowerCase();
    let pending = memo.get(key);
    if (!pending) {
      pending = access.readFileBytes(file).then(
        (data) => {
          if (data.length > MAX_PRELOAD_BYTES) {
            console.warn(`[zonePreload] skipping ${file} (${data.length} bytes)`);
            return null;
          }
          files.push([file, data]);
          bytes += data.length;
          return data;
        },
        () => null,
      );
      memo.set(key, pending);
    }
    return pending;
  };

  const xmlBytes = await read(serverXmlPath);
  if (!xmlBytes) throw `No server.xml found at ${serverXmlPath} — check the server path.`;
  const serverXml = new TextDecoder().decode(xmlBytes);
  const zoneConfig = serverXmlSetting(serverXml, "zoneConfig");
  if (!zoneConfig) throw 'server.xml has no <zoneConfig value="..."/> — nothing to load.';

  let configPath: string | null = null;
  let configBytes: Uint8Array | null = null;
  for (const dir of dirs) {
    configBytes = await read(`${dir}/${zoneConfig}`);
    if (configBytes) {
      configPath = `${dir}/${zoneConfig}`;
      break;
    }
  }
  if (!configBytes || !configPath) throw `Zone config '${zoneConfig}' not found in ${dirs[0]} or ${dirs[1]}.`;
  const config = new TextDecoder().decode(configBytes);
  const configDir = folderOf(normalise(configPath));

  const present = new Set<string>();
  for (const key of ZONE_FILE_KEYS) {
    const value = configValue(config, key);
    if (!value) continue;
    const named = normalise(value);
    const file = named.includes("/") ? named : `${configDir}/${named}`;
    if (await read(file)) present.add(named.slice(named.lastIndexOf(".") + 1).toLowerCase());
    else console.warn(`[zonePreload] ${key}=${value} named by ${zoneConfig} but not readable`);
  }
  const missing = ZONE_FILE_EXTENSIONS.filter((ext) => !present.has(ext));
  if (missing.length > 0) {
    const listed = await Promise.all(ZONE_FILE_EXTENSIONS.map((ext) => access.listDirectoryFiles(configDir, ext).catch(() => [] as string[])));
    const names = listed.flat().sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase()));
    for (const ext of missing) {
      const name = names.find((n) => n.toLowerCase().endsWith(`.${ext}`));
      if (name) await read(`${configDir}/${name}`);
    }
  }
  return { serverXmlPath, dirs, files, bytes, zoneConfig, serverXml };
}

export type ZoneProbe = (zones: [string, number][]) => Promise<[string, number, number, number][]>;

/** Probes the zone once a second until it reports a player count, or the time runs out. */
export async function waitForZoneReady(addr: string, onLog: (line: string) => void, timeoutMs = 45000, probe?: ZoneProbe, now: () => number = Date.now): Promise<boolean> {
  const colon = addr.lastIndexOf(":");
  const host = colon < 0 ? "" : addr.slice(0, colon);
  const port = Number(colon < 0 ? NaN : addr.slice(colon + 1));
  if (!host || !Number.isInteger(port)) return false;
  const run: ZoneProbe = probe ?? ((zones) => invoke("net_probe_zone_population", { zones }));
  const deadline = now() + timeoutMs;
  let told = false;
  for (;;) {
    try {
      const answer = await run([[host, port]]);
      if (answer[0] && answer[0][2] >= 0) return true;
    } catch {
      // a probe that fails counts as no answer
    }
    if (!told) {
      told = true;
      onLog("waiting for the zone to accept connections...");
    }
    if (now() + 1000 > deadline) return false;
    await new Promise((ok) => setTimeout(ok, 1000));
  }
}
