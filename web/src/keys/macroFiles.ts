// Macro files (".mc0"-".mc5", one macro per line) and the files that chat commands write
// ("?log", "?savehistory", "?savemacro"). Written files go only into the application's
// data folder, under a plain name, and an existing file is replaced only after asking.

export const MACRO_LINES = 24;
const MACRO_EXT = /\.mc\d$/i;

/** A plain file name, or an error text when the name could reach outside the folder. */
export function plainFileName(name: string): { name: string } | { error: string } {
  const trimmed = name.trim();
  if (!trimmed) return { error: "Give a file name" };
  if (/[/\\:\0]/.test(trimmed) || trimmed === "." || trimmed === ".." || trimmed.length > 120) {
    return { error: `"${trimmed}" is not a plain file name (no folders allowed)` };
  }
  return { name: trimmed };
}

/** Names tried by "?loadmacro": the name alone when it has a macro extension, else .mc0-.mc5. */
export function macroLoadCandidates(name: string): string[] {
  const trimmed = name.trim();
  if (MACRO_EXT.test(trimmed)) return [trimmed];
  return [0, 1, 2, 3, 4, 5].map((n) => `${trimmed}.mc${n}`);
}

export function macroSaveName(name: string): string {
  const trimmed = name.trim();
  return MACRO_EXT.test(trimmed) ? trimmed : `${trimmed}.mc0`;
}

/** The 24 macro texts of a file: split on line ends, padded or cut to 24. */
export function parseMacroFile(text: string): string[] {
  const lines = text.split(/\r\n|\r|\n/).slice(0, MACRO_LINES);
  while (lines.length < MACRO_LINES) lines.push("");
  return lines;
}

export function serializeMacros(texts: readonly string[]): string {
  const lines = texts.slice(0, MACRO_LINES).map((t) => t.replace(/[\r\n]+/g, " "));
  while (lines.length < MACRO_LINES) lines.push("");
  return lines.join("\n");
}

export interface DataFolder {
  /** Absolute path of the application's data folder. */
  dir: string;
  exists(path: string): Promise<boolean>;
  readText(path: string): Promise<string>;
  writeText(path: string, text: string): Promise<void>;
  confirm(question: string): Promise<boolean>;
}

function join(dir: string, name: string): string {
  return `${dir.replace(/[/\\]+$/, "")}/${name}`;
}

/** Writes `text` under a plain name in the data folder; the feedback line for the chat. */
export async function writeDataFile(folder: DataFolder, name: string, text: string, done: (path: string) => string): Promise<string> {
  const checked = plainFileName(name);
  if ("error" in checked) return checked.error;
  const path = join(folder.dir, checked.name);
  try {
    if ((await folder.exists(path)) && !(await folder.confirm(`${checked.name} exists. Replace it?`))) {
      return `Not saved: ${checked.name} already exists`;
    }
    await folder.writeText(path, text);
    return done(path);
  } catch (err) {
    return `Failed to save ${checked.name}: ${err instanceof Error ? err.message : String(err)}`;
  }
}

/** "?loadmacro": the first existing candidate in the given folders, in order. */
export async function loadMacroFile(
  folders: readonly Pick<DataFolder, "dir" | "exists" | "readText">[],
  name: string,
): Promise<{ texts: string[]; path: string } | { error: string }> {
  const checked = plainFileName(name);
  if ("error" in checked) return checked;
  for (const candidate of macroLoadCandidates(checked.name)) {
    for (const folder of folders) {
      const path = join(folder.dir, candidate);
      if (await folder.exists(path)) return { texts: parseMacroFile(await folder.readText(path)), path };
    }
  }
  return { error: `Macro file not found: ${checked.name}` };
}
