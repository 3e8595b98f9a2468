// Event strings: entries joined by ",", each "command=value" or a bare word, shown as chips.

export interface EventEntry {
  /** The text before "=", lower-cased; the whole word for a bare entry. */
  command: string;
  value: string | null;
  text: string;
}

export const EVENT_COMMANDS = [
  { command: "addinv", label: "Add Inventory", takes: "item" },
  { command: "wipeinv", label: "Wipe Inventory", takes: "item" },
  { command: "addskill", label: "Add Skill", takes: "skill" },
  { command: "wipeskill", label: "Wipe Skill", takes: "skill" },
  { command: "warp", label: "Warp", takes: "warp group" },
  { command: "setenergy", label: "Set Energy", takes: "number" },
  { command: "setexp", label: "Set Experience", takes: "number" },
] as const;

const COLOURS: Record<string, string> = {
  addinv: "#22c55e",
  wipeinv: "#ef4444",
  addskill: "#38bdf8",
  wipeskill: "#fb7185",
  warp: "#a855f7",
  setenergy: "#eab308",
  setexp: "#f59e0b",
};

export const chipColour = (command: string) => COLOURS[command] ?? "#6b7280";

function entryOf(text: string): EventEntry {
  const at = text.indexOf("=");
  return at < 0
    ? { command: text.toLowerCase(), value: null, text }
    : { command: text.slice(0, at).trim().toLowerCase(), value: text.slice(at + 1), text };
}

/** Splits at commas, trimmed, without empty pieces. */
export function splitEntries(text: string): string[] {
  return text.split(",").map((s) => s.trim()).filter((s) => s !== "");
}

export const parseEventString = (text: string): EventEntry[] => splitEntries(text).map(entryOf);
export const serializeEventString = (entries: readonly EventEntry[]): string => entries.map((e) => e.text).join(",");

/** The string with the typed text (one or more comma-separated entries) appended. */
export const withTypedEntries = (current: string, typed: string): string => serializeEventString([...parseEventString(current), ...parseEventString(typed)]);

export const withEntry = (current: string, command: string, value: string): string => withTypedEntries(current, `${command}=${value}`);

export function withoutEntry(current: string, index: number): string {
  const entries = parseEventString(current);
  entries.splice(index, 1);
  return serializeEventString(entries);
}
