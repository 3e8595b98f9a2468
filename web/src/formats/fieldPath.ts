// Dotted paths ("iconGraphic.blobName", "slots.3", "children.2.itemID") into plain records,
// so the text formats can keep their field layouts as data tables.

export type Row = Record<string, unknown>;

export function getPath(record: Row, path: string): unknown {
  let at: unknown = record;
  for (const part of path.split(".")) {
    if (at === null || typeof at !== "object") return undefined;
    at = (at as Row)[part];
  }
  return at;
}

export function setPath(record: Row, path: string, value: unknown): void {
  const parts = path.split(".");
  let at: Row = record;
  for (let i = 0; i < parts.length - 1; i++) {
    const next = parts[i + 1];
    let child = at[parts[i]];
    if (child === null || typeof child !== "object") {
      child = /^\d+$/.test(next) ? [] : {};
      at[parts[i]] = child;
    }
    at = child as Row;
  }
  at[parts[parts.length - 1]] = value;
}

/** Splits text into lines on LF or CR LF, trimmed, without blank lines and "#" or "//" comments. */
export function contentLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((l) => l.trim())
    .filter((l) => l !== "" && !l.startsWith("#") && !l.startsWith("//"));
}

/** Commas outside double quotes; quoted fields keep their quotes (doubled quotes stay doubled); others trimmed. */
export function splitQuotedFields(line: string): string[] {
  const fields: string[] = [];
  let start = 0;
  let inQuotes = false;
  for (let i = 0; i <= line.length; i++) {
    const ch = line[i];
    if (i === line.length || (ch === "," && !inQuotes)) {
      fields.push(line.slice(start, i).trim());
      start = i + 1;
    } else if (ch === '"') {
      inQuotes = !inQuotes; // a doubled quote toggles twice and stays inside
    }
  }
  return fields;
}

/** A leading decimal integer after removing quotes and one leading "v"; 0 when unreadable. */
export function readLeadingInt(field: string | undefined): number {
  if (field === undefined) return 0;
  let s = field.replace(/"/g, "").trim();
  if (s[0] === "v" || s[0] === "V") s = s.slice(1).trim();
  const m = /^[+-]?\d+/.exec(s);
  return m ? Number(m[0]) : 0;
}

/** A leading decimal number; 0 when unreadable. */
export function readLeadingReal(field: string | undefined): number {
  if (field === undefined) return 0;
  const m = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/.exec(field.replace(/"/g, "").trim());
  return m ? Number(m[0]) : 0;
}

/** Text without its outer quotes, doubled quotes made single; empty when missing. */
export function readQuotedText(field: string | undefined): string {
  if (field === undefined) return "";
  let s = field;
  if (s.length >= 2 && s.startsWith('"') && s.endsWith('"')) s = s.slice(1, -1);
  else if (s.startsWith('"')) s = s.slice(1);
  return s.replace(/""/g, '"');
}

export const quoteText = (s: unknown) => `"${String(s ?? "").replace(/"/g, '""')}"`;
export const writeInt = (n: unknown) => {
  const v = Math.round(Number(n));
  return Number.isFinite(v) ? String(v) : "0";
};
