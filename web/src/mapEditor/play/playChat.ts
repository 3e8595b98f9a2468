// The play-mode chat command handler: plain lines go to the chat history in their channel (the
// editor has no server, nothing is sent); "?" commands toggle overlays, set the zoom, clear,
// describe, export and import the map, and answer as feedback lines.
import type { EditorObject, FloorTile } from "../model";

export type ChatLineKind = "public" | "team" | "private" | "squad" | "channel" | "system" | "feedback";

export type PlayToggle = "physics" | "vehicle" | "los" | "turretRange";

export interface PlayChatDeps {
  addLine(kind: ChatLineKind, text: string): void;
  /** Flips an overlay switch and returns its new state. */
  toggle(which: PlayToggle): boolean;
  setChatFrame(path: string | null): void;
  zoom(): number;
  setZoom(zoom: number): void;
  objects(): readonly EditorObject[];
  floorTiles(): readonly FloorTile[];
  /** Replaces objects and floor tiles (absent ones stay); selection and undo history stay. */
  replaceMap(objects: EditorObject[] | null, tiles: FloorTile[] | null): void;
  /** Removes objects and floor tiles and clears the undo history. */
  clearMap(): void;
  writeClipboard(text: string): Promise<void>;
  readClipboard(): Promise<string>;
  now(): Date;
}

const CHAT_WORDS = ["showphysics", "los", "combatawareness", "turretrange", "range", "help", "clearmap", "mapinfo", "exportmap", "importmap", "chatframe"];

const CHANNELS: [prefix: string, kind: ChatLineKind, lead: string][] = [
  ["//", "team", "[TEAM] "],
  ["'", "team", "[TEAM] "],
  ["/", "private", "[Private] "],
  ["#", "squad", "[SQUAD] "],
  [";", "channel", "[CH] "],
];

export const HELP_REPLY =
  "Commands: ?zoom(?z), ?showphysics(?sp), ?showvehicle(?sv), ?los(?l/?ca), ?turretrange(?tr/?r), ?chatframe(?cf), ?clearmap(?cm), ?mapinfo(?mi), ?exportmap(?em), ?importmap(?im)";
export const ZOOM_USAGE = "Usage: ?zoom <0.01-0.25> (e.g. ?zoom 0.2 for 20%)";
export const PARSE_FAILED = "Failed to parse clipboard data as map JSON";

/** A line is a command when it starts with "?", or is one of the command words alone or followed by a blank. */
export function isPlayCommand(lower: string): boolean {
  if (lower.startsWith("?")) return true;
  return CHAT_WORDS.some((w) => lower === w || lower.startsWith(`${w} `));
}

function sendChat(text: string, deps: PlayChatDeps): void {
  for (const [prefix, kind, lead] of CHANNELS) {
    if (!text.startsWith(prefix)) continue;
    const rest = text.slice(prefix.length).trimStart();
    if (rest) deps.addLine(kind, lead + rest);
    return;
  }
  deps.addLine("public", text);
}

const onOff = (on: boolean) => (on ? "ON" : "OFF");
const isText = (v: unknown) => typeof v === "string";
const isNumber = (v: unknown) => typeof v === "number" && Number.isFinite(v);

/** Imported records must carry their leading fields: the renderers read them unchecked. */
function validObject(v: unknown): v is EditorObject {
  if (typeof v !== "object" || v === null) return false;
  const o = v as Record<string, unknown>;
  return isText(o.id) && isText(o.assetId) && isNumber(o.x) && isNumber(o.y) && isNumber(o.rotation) && isNumber(o.scale);
}

function validTile(v: unknown): v is FloorTile {
  if (typeof v !== "object" || v === null) return false;
  const t = v as Record<string, unknown>;
  return isText(t.id) && isText(t.textureId) && isNumber(t.x) && isNumber(t.y);
}

/** Reads exported map JSON; null when it is not JSON of an object or a record lacks its fields. */
export function parseMapExport(text: string): { objects: EditorObject[] | null; tiles: FloorTile[] | null } | null {
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof data !== "object" || data === null || Array.isArray(data)) return null;
  const record = data as Record<string, unknown>;
  const objects = Array.isArray(record.objects) ? record.objects : null;
  const tiles = Array.isArray(record.floorTextureTiles) ? record.floorTextureTiles : null;
  if (objects && !objects.every(validObject)) return null;
  if (tiles && !tiles.every(validTile)) return null;
  return { objects: objects as EditorObject[] | null, tiles: tiles as FloorTile[] | null };
}

function chatFramePath(path: string): string {
  return path.toLowerCase().startsWith("file://") ? path : `file:///${path.replace(/\\/g, "/")}`;
}

async function runCommand(text: string, deps: PlayChatDeps): Promise<string | null> {
  const bare = text.startsWith("?") ? text.slice(1) : text;
  const space = bare.search(/\s/);
  const name = (space < 0 ? bare : bare.slice(0, space)).toLowerCase();
  const arg = space < 0 ? "" : bare.slice(space).trim();
  switch (name) {
    case "showphysics":
    case "sp":
      return `Physics overlay ${onOff(deps.toggle("physics"))}`;
    case "showvehicle":
    case "sv":
      return `Vehicle physics overlay ${onOff(deps.toggle("vehicle"))}`;
    case "los":
    case "combatawareness":
    case "l":
    case "ca":
      return `Combat awareness LOS ${onOff(deps.toggle("los"))} - objects fade when out of sight`;
    case "turretrange":
    case "range":
    case "tr":
    case "r":
      return `Turret range display ${onOff(deps.toggle("turretRange"))}`;
    case "chatframe":
    case "cf":
      if (!arg) {
        deps.setChatFrame(null);
        return "Chat frame texture cleared (using default style)";
      }
      deps.setChatFrame(chatFramePath(arg));
      return `Chat frame texture set to: ${arg}`;
    case "help":
    case "h":
      return HELP_REPLY;
    case "clearmap":
    case "cm": {
      const objects = deps.objects().length;
      const tiles = deps.floorTiles().length;
      deps.clearMap();
      return `Map cleared! (${objects} objects, ${tiles} floor tiles removed)`;
    }
    case "mapinfo":
    case "mi": {
      const objects = deps.objects();
      const tiles = deps.floorTiles();
      const assets = new Set(objects.map((o) => o.assetId)).size;
      const textures = new Set(tiles.map((t) => t.textureId)).size;
      return `Objects: ${objects.length} (${assets} unique assets), Floor tiles: ${tiles.length} (${textures} unique textures)`;
    }
    case "exportmap":
    case "em": {
      const objects = deps.objects();
      const tiles = deps.floorTiles();
      const json = JSON.stringify({ version: 1, exportedAt: deps.now().toISOString(), objects, floorTextureTiles: tiles }, null, 2);
      try {
        await deps.writeClipboard(json);
      } catch {
        deps.addLine("system", "Failed to copy to clipboard");
        return null;
      }
      return `Map exported to clipboard! (${objects.length} objects, ${tiles.length} floor tiles)`;
    }
    case "importmap":
    case "im": {
      let text: string;
      try {
        text = await deps.readClipboard();
      } catch {
        deps.addLine("system", "Failed to read from clipboard");
        return null;
      }
      const parsed = parseMapExport(text);
      if (!parsed) {
        deps.addLine("system", PARSE_FAILED);
        return null;
      }
      deps.replaceMap(parsed.objects, parsed.tiles);
      return `Map imported! (${parsed.objects?.length ?? 0} objects, ${parsed.tiles?.length ?? 0} floor tiles)`;
    }
    case "zoom":
    case "z": {
      if (!arg) return `Current zoom: ${Math.round(deps.zoom() * 100)}% - Usage: ?zoom <0.01-0.25>`;
      const zoom = Number(arg);
      if (!(Number.isFinite(zoom) && zoom > 0 && zoom <= 0.25)) return ZOOM_USAGE;
      deps.setZoom(zoom);
      return `Zoom set to ${Math.round(zoom * 100)}%`;
    }
    default:
      return `Unknown command: ${text}`;
  }
}

/** Handles one submitted line (or a macro sent by key). */
export async function handlePlayChat(raw: string, deps: PlayChatDeps): Promise<void> {
  const text = raw.trim();
  if (!text) return;
  if (!isPlayCommand(text.toLowerCase())) {
    sendChat(text, deps);
    return;
  }
  deps.addLine("public", `> ${text}`);
  const reply = await runCommand(text, deps);
  if (reply !== null) deps.addLine("feedback", reply);
}
