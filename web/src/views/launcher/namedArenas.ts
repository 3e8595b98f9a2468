// The named arenas of a zone's .cfg text: [NamedArena0]..[NamedArena9] with a non-empty "name".

export function namedArenasOf(text: string): string[] {
  const names: string[] = [];
  let inArena = false;
  let current: string | null = null;
  const flush = () => {
    if (current) names.push(current);
    current = null;
  };
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line.startsWith("[")) {
      flush();
      inArena = /^\[namedarena[0-9]\]$/i.test(line);
      continue;
    }
    if (!inArena || !line || line.startsWith(";") || line.startsWith("#")) continue;
    const eq = line.indexOf("=");
    if (eq <= 0) continue;
    if (line.slice(0, eq).trim().toLowerCase() === "name") current = line.slice(eq + 1).trim() || null;
  }
  flush();
  return names;
}
