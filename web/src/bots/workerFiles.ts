// The bot worker's in-memory file system: the zone's files as the host sent them, keyed by a
// normalised lower-case path, plus the folders that hold them. Bots read the zone from here.

export type FileEncoding = "utf8" | "utf-8" | "latin1" | "binary" | "ascii" | "hex" | "base64";

const MAX_FOLDER_DEPTH = 64;

export class MemoryFsError extends Error {
  readonly code = "ENOENT";
}

export interface MemoryStat {
  isFile(): boolean;
  isDirectory(): boolean;
  size: number;
}

export interface MemoryFs {
  clear(): void;
  addFolder(path: string): void;
  exists(path: string): boolean;
  readFile(path: string): Uint8Array;
  readFile(path: string, encoding: FileEncoding): string;
  writeFile(path: string, data: string | Uint8Array): void;
  appendFile(path: string, data: string | Uint8Array): void;
  stat(path: string): MemoryStat;
  rename(from: string, to: string): void;
  readdir(path: string): string[];
}

/** Backslashes become "/", "." and empty parts go, ".." climbs, a drive prefix stays; all lower case. */
export function normalisePath(path: string): string {
  let rest = path.replace(/\\/g, "/");
  let drive = "";
  const driveMatch = /^[A-Za-z]:/.exec(rest);
  if (driveMatch) {
    drive = driveMatch[0];
    rest = rest.slice(drive.length);
  }
  const rooted = rest.startsWith("/");
  const parts: string[] = [];
  for (const part of rest.split("/")) {
    if (part === "" || part === ".") continue;
    if (part === "..") {
      if (parts.length > 0 && parts[parts.length - 1] !== "..") parts.pop();
      else if (!rooted && !drive) parts.push(part);
      continue;
    }
    parts.push(part);
  }
  return (drive + (rooted || drive ? "/" : "") + parts.join("/")).toLowerCase();
}

function parentOf(path: string): string | null {
  const cut = path.lastIndexOf("/");
  if (cut < 0) return null;
  const parent = path.slice(0, cut);
  if (parent === "" || /^[a-z]:$/.test(parent)) return cut === path.length - 1 ? null : path.slice(0, cut + 1);
  return parent;
}

function decode(bytes: Uint8Array, encoding: FileEncoding): string {
  switch (encoding) {
    case "utf8":
    case "utf-8":
      return new TextDecoder("utf-8").decode(bytes);
    case "latin1":
    case "binary":
      return Array.from(bytes, (b) => String.fromCharCode(b)).join("");
    case "ascii":
      return Array.from(bytes, (b) => String.fromCharCode(b & 0x7f)).join("");
    case "hex":
      return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
    case "base64": {
      let text = "";
      for (const b of bytes) text += String.fromCharCode(b);
      return btoa(text);
    }
  }
}

function encode(data: string | Uint8Array): Uint8Array {
  return typeof data === "string" ? new TextEncoder().encode(data) : data;
}

const missingFile = (op: string, path: string) => new MemoryFsError(`ENOENT: no such file or virtual mount, ${op} '${path}'`);

export function createMemoryFs(): MemoryFs {
  const files = new Map<string, Uint8Array>();
  const folders = new Set<string>();

  const registerParents = (key: string) => {
    let parent = parentOf(key);
    for (let depth = 0; parent !== null && depth < MAX_FOLDER_DEPTH; depth++) {
      folders.add(parent);
      const next = parentOf(parent);
      parent = next === parent ? null : next;
    }
  };
  const store = (path: string, bytes: Uint8Array) => {
    const key = normalisePath(path);
    files.set(key, bytes);
    registerParents(key);
  };
  const bytesOf = (op: string, path: string) => {
    const bytes = files.get(normalisePath(path));
    if (!bytes) throw missingFile(op, path);
    return bytes;
  };

  function readFile(path: string): Uint8Array;
  function readFile(path: string, encoding: FileEncoding): string;
  function readFile(path: string, encoding?: FileEncoding): Uint8Array | string {
    const bytes = bytesOf("open", path);
    return encoding ? decode(bytes, encoding) : bytes;
  }

  return {
    clear: () => {
      files.clear();
      folders.clear();
    },
    addFolder: (path) => {
      const key = normalisePath(path);
      folders.add(key);
      registerParents(key);
    },
    exists: (path) => {
      const key = normalisePath(path);
      return files.has(key) || folders.has(key);
    },
    readFile,
    writeFile: (path, data) => store(path, encode(data)),
    appendFile: (path, data) => {
      const old = files.get(normalisePath(path)) ?? new Uint8Array(0);
      const added = encode(data);
      const joined = new Uint8Array(old.length + added.length);
      joined.set(old);
      joined.set(added, old.length);
      store(path, joined);
    },
    stat: (path) => {
      const key = normalisePath(path);
      const bytes = files.get(key);
      if (bytes) return { isFile: () => true, isDirectory: () => false, size: bytes.length };
      if (folders.has(key)) return { isFile: () => false, isDirectory: () => true, size: 0 };
      throw missingFile("stat", path);
    },
    rename: (from, to) => {
      const bytes = bytesOf("rename", from);
      files.delete(normalisePath(from));
      store(to, bytes);
    },
    readdir: (path) => {
      const key = normalisePath(path);
      if (!folders.has(key)) throw new MemoryFsError(`ENOENT: no such virtual directory, scandir '${path}'`);
      const prefix = key.endsWith("/") ? key : `${key}/`;
      const names = new Set<string>();
      for (const entry of [...files.keys(), ...folders]) {
        if (!entry.startsWith(prefix) || entry.length === prefix.length) continue;
        const name = entry.slice(prefix.length).split("/")[0];
        if (name) names.add(name);
      }
      return [...names].sort();
    },
  };
}
