// Paths of HD art: the full paths under which a mapped HD image may lie, folder joins that keep the
// base folder's separator style, and the key forms the baked-atlas loader matches by.

const isAbsolute = (p: string) => /^[A-Za-z]:[\\/]/.test(p) || p.startsWith("/");
const slashes = (p: string) => p.replace(/\\/g, "/");

/** Joins `names` to `base` with a backslash when the base contains one, else "/", after dropping the base's trailing separators. */
export function joinFolder(base: string, ...names: string[]): string {
  const sep = base.includes("\\") ? "\\" : "/";
  return [base.replace(/[\\/]+$/, ""), ...names].join(sep);
}

/** Candidate bases: each base and its parent folder, with "/" separators, no trailing "/", no empties, no duplicates. */
export function candidateBases(bases: readonly string[]): string[] {
  const out: string[] = [];
  const add = (b: string) => {
    if (b && !out.includes(b)) out.push(b);
  };
  for (const given of bases) {
    const base = slashes(given ?? "").replace(/\/$/, "");
    add(base);
    const cut = base.lastIndexOf("/");
    if (cut > 0) add(base.slice(0, cut));
  }
  return out;
}

/** Every full path (with "/" separators) under which the HD image `path` may lie. */
export function resolveHdCandidatePaths(path: string, bases: readonly string[]): string[] {
  const p = slashes(path);
  if (isAbsolute(p)) return [p];
  const noTextures = p.replace(/^map textures\//i, "");
  const noObjects = p.replace(/^map objects\//i, "");
  const variants: string[] = [];
  for (const v of [p, noTextures, noObjects, "map textures/" + noTextures, "map objects/" + noObjects]) if (!variants.includes(v)) variants.push(v);
  const out: string[] = [];
  for (const base of candidateBases(bases)) for (const v of variants) out.push(base + "/" + v);
  return out;
}

/** A key with "/" separators in lower case. */
export function normaliseKey(key: string): string {
  return slashes(key).toLowerCase();
}

/** The normalised key from its first "map objects/" or "map textures/" folder on, or null. */
export function keyTail(key: string): string | null {
  const k = normaliseKey(key);
  const m = /(^|\/)(map objects\/|map textures\/)/.exec(k);
  return m ? k.slice(m.index + m[1].length) : null;
}

export { isAbsolute as isAbsoluteHdPath };
