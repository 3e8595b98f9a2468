// A zone's settings file read through the file access layer into its record.
import { parseNamedArenas, parseZoneSettings, type NamedArena, type ZoneSettings } from "../formats/zoneCfg";
import { readTextAt } from "./fileAccess";

export async function readZoneSettings(path: string, readText: (path: string) => Promise<string> = readTextAt): Promise<ZoneSettings> {
  return parseZoneSettings(await readText(path));
}

export async function readNamedArenas(path: string, readText: (path: string) => Promise<string> = readTextAt): Promise<NamedArena[]> {
  return parseNamedArenas(await readText(path));
}
