// One local-storage key per setting, stored as text. Reads never throw: a missing, empty or
// unreadable value gives the caller's default. Writes report failure to the caller, which
// keeps its in-memory value either way.

export function readSetting(key: string): string | null {
  try {
    const value = localStorage.getItem(key);
    return value === null || value === "" ? null : value;
  } catch {
    return null;
  }
}

export function readText(key: string, fallback: string): string {
  return readSetting(key) ?? fallback;
}

export function readBool(key: string, fallback: boolean): boolean {
  const value = readSetting(key);
  if (value === "true") return true;
  if (value === "false") return false;
  return fallback;
}

/** Parses a stored JSON value; anything unreadable gives undefined. */
export function readJson(key: string): unknown {
  const value = readSetting(key);
  if (value === null) return undefined;
  try {
    return JSON.parse(value) as unknown;
  } catch {
    return undefined;
  }
}

/** Writes a setting; returns what storage threw when it refused, else null. */
export function writeSetting(key: string, value: string): unknown {
  try {
    localStorage.setItem(key, value);
    return null;
  } catch (err) {
    return err ?? new Error("storage refused the write");
  }
}

export function removeSetting(key: string): void {
  try {
    localStorage.removeItem(key);
  } catch {
    // nothing stored means nothing to remove
  }
}
