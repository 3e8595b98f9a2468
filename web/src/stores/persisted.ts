// Stores kept whole as one JSON record under one local-storage key. A value that cannot be
// parsed is reported once per key and read as absent (the store starts from its defaults);
// the other keys are untouched. Writes never throw.

const reported = new Set<string>();

/** The parsed value under `key`; undefined when it is missing or unreadable. */
export function readStored(key: string): unknown {
  let text: string | null;
  try {
    text = localStorage.getItem(key);
  } catch {
    return undefined;
  }
  if (text === null || text === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    if (!reported.has(key)) {
      reported.add(key);
      console.error(`[Store] '${key}' is not readable; its defaults are used`);
    }
    return undefined;
  }
}

/** Writes `value` as JSON; returns false when storage refused. */
export function writeStored(key: string, value: unknown): boolean {
  try {
    localStorage.setItem(key, JSON.stringify(value));
    return true;
  } catch {
    return false;
  }
}

export function removeStored(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // nothing stored means nothing to remove
  }
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Forgets which keys were reported (tests). */
export function resetStoredReports(): void {
  reported.clear();
}
