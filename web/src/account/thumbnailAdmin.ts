// The administrators' zone-thumbnail manager: the bucket's files grouped by level, uploads and
// deletes with the service key, and the manifest the launcher reads, rewritten after each change.
import { errorText } from "../lib/errorText";
import type { AdminAccess } from "./adminAccess";
import { hostedUrl, readManifest, THUMBNAIL_BUCKET, type HostedClient, type ThumbnailManifest } from "./hosted";

export type ThumbnailKind = "render" | "physics";

export interface BucketFile {
  name: string;
  size: number;
}

export interface LevelThumbnails {
  base: string;
  render?: BucketFile;
  physics?: BucketFile;
}

export interface ThumbnailAdminDeps {
  access: Pick<AdminAccess, "adminFetch" | "adminUpload" | "urlOf">;
  hosted: HostedClient;
}

const MANIFEST = "manifest.json";

/** The level base and kind a file name stands for, or null when it matches neither pattern. */
export function thumbnailKind(name: string): { base: string; kind: ThumbnailKind } | null {
  const match = /^(.+)-(render|physics)\.jpe?g$/i.exec(name);
  if (!match || /[/\\]/.test(name)) return null;
  return { base: match[1], kind: match[2].toLowerCase() as ThumbnailKind };
}

export const megabytes = (bytes: number) => (bytes / (1024 * 1024)).toFixed(1);

const emptyManifest = (): ThumbnailManifest => ({ thumbnails: {}, nameMap: {}, version: 0 });

/** The bucket's thumbnails by level base, sorted without regard to case; the manifest is left out. */
export function groupThumbnails(files: readonly BucketFile[]): LevelThumbnails[] {
  const levels = new Map<string, LevelThumbnails>();
  for (const file of files) {
    if (file.name === MANIFEST) continue;
    const kind = thumbnailKind(file.name);
    if (!kind) continue;
    const level = levels.get(kind.base) ?? { base: kind.base };
    level[kind.kind] = file;
    levels.set(kind.base, level);
  }
  return [...levels.values()].sort((a, b) => a.base.localeCompare(b.base, undefined, { sensitivity: "base" }));
}

const objectPath = (name: string) => `/storage/v1/object/${THUMBNAIL_BUCKET}/${encodeURIComponent(name)}`;

export async function listBucket(deps: ThumbnailAdminDeps): Promise<BucketFile[]> {
  try {
    const answer = await deps.access.adminFetch(await deps.access.urlOf(`/storage/v1/object/list/${THUMBNAIL_BUCKET}`), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ prefix: "", limit: 500 }),
    });
    const rows = answer.ok ? (JSON.parse(answer.text) as unknown) : [];
    if (!Array.isArray(rows)) return [];
    return rows
      .filter((r) => r && typeof r.name === "string")
      .map((r) => ({ name: r.name as string, size: Number(r.metadata?.size) || 0 }));
  } catch {
    return [];
  }
}

/** The manifest as stored now (a missing or unreadable one reads as empty). */
export async function fetchManifestFresh(deps: ThumbnailAdminDeps): Promise<ThumbnailManifest> {
  try {
    const config = await deps.hosted.config();
    const res = await deps.hosted.fetch(hostedUrl(config, `/storage/v1/object/public/${THUMBNAIL_BUCKET}/${MANIFEST}?t=${deps.hosted.now()}`));
    if (!res.ok) return emptyManifest();
    return readManifest(await res.json()) ?? emptyManifest();
  } catch {
    return emptyManifest();
  }
}

/** Writes the manifest with its version raised; the new version, or null when the write failed. */
export async function writeManifest(deps: ThumbnailAdminDeps, manifest: ThumbnailManifest): Promise<number | null> {
  const next = { ...manifest, version: manifest.version + 1 };
  try {
    const answer = await deps.access.adminFetch(await deps.access.urlOf(objectPath(MANIFEST)), {
      method: "PUT",
      headers: { "Content-Type": "application/json", "x-upsert": "true", "Cache-Control": "no-cache" },
      body: JSON.stringify(next, null, 2),
    });
    return answer.ok ? next.version : null;
  } catch {
    return null;
  }
}

export interface PickedFile {
  name: string;
  bytes: Uint8Array;
}

/** Uploads the picked files and records them in the manifest; the lines to show, in order. */
export async function uploadThumbnails(deps: ThumbnailAdminDeps, files: readonly PickedFile[]): Promise<string[]> {
  const lines: string[] = [];
  const uploaded: { base: string; kind: ThumbnailKind; name: string }[] = [];
  let failed = 0;
  for (const file of files) {
    const kind = thumbnailKind(file.name);
    if (!kind) {
      lines.push(`Skipped ${file.name} — doesn't match {name}-render.jpg or {name}-physics.jpg`);
      continue;
    }
    let ok = false;
    try {
      const url = await deps.access.urlOf(objectPath(file.name));
      ok = (await deps.access.adminUpload(url, file.bytes, { "Content-Type": "image/jpeg", "x-upsert": "true" })).ok;
    } catch (err) {
      console.warn("[thumbnails] upload failed:", file.name, errorText(err));
    }
    if (ok) {
      uploaded.push({ ...kind, name: file.name });
      lines.push(`Uploaded ${file.name} (${megabytes(file.bytes.length)} MB)`);
    } else {
      failed++;
      lines.push(`Failed to upload ${file.name}`);
    }
  }
  if (uploaded.length === 0) {
    lines.push("No files uploaded successfully.");
    return lines;
  }
  const manifest = await fetchManifestFresh(deps);
  for (const { base, kind, name } of uploaded) {
    const entry = { ...(manifest.thumbnails[base] ?? {}) };
    if (kind === "render") entry.file = name;
    else entry.physicsFile = name;
    manifest.thumbnails[base] = entry;
  }
  const version = await writeManifest(deps, manifest);
  lines.push(
    version === null
      ? "Uploads done but manifest update failed!"
      : `Done! ${uploaded.length} uploaded, ${failed} failed. Manifest updated (v${version}).`,
  );
  return lines;
}

/** Deletes one file and drops it from the manifest (the level goes when it has neither image). */
export async function deleteThumbnail(deps: ThumbnailAdminDeps, name: string): Promise<string> {
  try {
    const answer = await deps.access.adminFetch(await deps.access.urlOf(objectPath(name)), { method: "DELETE" });
    if (!answer.ok) return `Failed to delete ${name}`;
  } catch {
    return `Failed to delete ${name}`;
  }
  const manifest = await fetchManifestFresh(deps);
  const kind = thumbnailKind(name);
  const entry = kind ? manifest.thumbnails[kind.base] : undefined;
  if (kind && entry) {
    if (kind.kind === "render" && entry.file === name) delete entry.file;
    if (kind.kind === "physics" && entry.physicsFile === name) delete entry.physicsFile;
    if (!entry.file && !entry.physicsFile) delete manifest.thumbnails[kind.base];
  }
  await writeManifest(deps, manifest);
  return `Deleted ${name}`;
}

/** The name map from the editor's text, or the message that refuses it. */
export function parseNameMap(text: string): { map: Record<string, string> } | { error: string } {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (err) {
    return { error: `Invalid JSON: ${errorText(err)}` };
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) return { error: "Invalid JSON: Must be an object" };
  const map: Record<string, string> = {};
  for (const [name, base] of Object.entries(value as Record<string, unknown>)) map[name] = String(base);
  return { map };
}

export async function saveNameMap(deps: ThumbnailAdminDeps, map: Record<string, string>): Promise<string> {
  const manifest = await fetchManifestFresh(deps);
  const version = await writeManifest(deps, { ...manifest, nameMap: map });
  return version === null ? "Failed to save name map" : `Name map saved (v${version})`;
}
