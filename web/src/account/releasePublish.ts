// Publishing a release to every installed copy: the signed archive, its signature and the
// permalink copy go to the update bucket, then the update manifest that the updater reads, the
// release-history row, and the pruning of older archives. Every step logs a line.
import { errorText } from "../lib/errorText";
import { parseJson, type AdminAccess } from "./adminAccess";

export const UPDATE_BUCKET = "app-updates";
export const PLATFORM_KEY = "linux-x86_64";
export const PERMALINK = "morvask-zpk-studio_latest_x86_64-linux.zip";
const ARCHIVE_SUFFIX = "_x86_64-linux.zip";
const BUILDS_KEPT = 2;

/** The packaging step's archive name for a version. */
export const archiveName = (version: string) => `Tessaril_${version}${ARCHIVE_SUFFIX}`;

export interface PublishDeps {
  access: Pick<AdminAccess, "adminFetch" | "adminUpload" | "urlOf">;
  confirm(question: string): Promise<boolean>;
  readBytes(path: string): Promise<Uint8Array>;
  readText(path: string): Promise<string>;
  writeText(path: string, text: string): Promise<void>;
  now(): Date;
  log(line: string): void;
}

export interface PublishInput {
  version: string;
  /** The notes in their HTML form. */
  html: string;
  /** The notes file being edited, when one is open. */
  openFile: string | null;
  /** The release output folder that holds the archive and its ".sig". */
  outputFolder: string;
}

interface BucketObject {
  name: string;
  created_at?: string | null;
}

/** The update archives to delete: all but the newest two, the permalink copy never. */
export function buildsToPrune(objects: readonly BucketObject[]): string[] {
  return objects
    .filter((o) => typeof o.name === "string" && o.name.endsWith(ARCHIVE_SUFFIX) && !o.name.includes("_latest_"))
    .sort((a, b) => {
      const x = a.created_at ?? "";
      const y = b.created_at ?? "";
      return x < y ? 1 : x > y ? -1 : 0;
    })
    .slice(BUILDS_KEPT)
    .map((o) => o.name);
}

const joinPath = (folder: string, name: string) => `${folder.replace(/[\\/]+$/, "")}/${name}`;

export async function publishRelease(deps: PublishDeps, input: PublishInput): Promise<boolean> {
  const { log, access } = deps;
  const version = input.version.trim();
  if (!version) {
    log("Error: No version set");
    return false;
  }
  if (!(await deps.confirm(`Publish v${version} to all users? This will push the update to everyone.`))) return false;
  try {
    if (input.openFile) {
      await deps.writeText(input.openFile, input.html);
      log("Saved patch notes to disk");
    }

    const localName = archiveName(version);
    let archive: Uint8Array;
    let signature: string;
    try {
      archive = await deps.readBytes(joinPath(input.outputFolder, localName));
      signature = await deps.readText(joinPath(input.outputFolder, `${localName}.sig`));
    } catch {
      log("Error: Build artifacts not found. Run the build first.");
      return false;
    }
    log(`Found installer: ${localName} (${(archive.length / (1024 * 1024)).toFixed(1)} MB)`);

    const objectName = localName.replace(/\s+/g, "");
    const objectUrl = (name: string) => access.urlOf(`/storage/v1/object/${UPDATE_BUCKET}/${encodeURIComponent(name)}`);
    const keyHeaders = { "x-upsert": "true" };

    log("Uploading installer...");
    const uploaded = await access.adminUpload(await objectUrl(objectName), archive, { ...keyHeaders, "Content-Type": "application/zip" });
    if (!uploaded.ok) throw new Error(`Upload failed: ${uploaded.status} ${uploaded.text}`);
    const sig = await access.adminFetch(await objectUrl(`${objectName}.sig`), {
      method: "PUT",
      headers: { ...keyHeaders, "Content-Type": "text/plain" },
      body: signature,
    });
    if (!sig.ok) throw new Error(`Upload failed: ${sig.status} ${sig.text}`);
    log("Installer uploaded");

    log("Uploading permalink copy...");
    const permalink = await access.adminUpload(await objectUrl(PERMALINK), archive, { ...keyHeaders, "Content-Type": "application/zip" });
    log(permalink.ok ? "Permalink uploaded" : `Warning: permalink upload failed: ${permalink.status}`);

    log("Uploading latest.json...");
    const manifest = {
      version,
      notes: input.html,
      pub_date: deps.now().toISOString(),
      platforms: {
        [PLATFORM_KEY]: {
          url: await access.urlOf(`/storage/v1/object/public/${UPDATE_BUCKET}/${encodeURIComponent(objectName)}`),
          signature: signature.trim(),
        },
      },
    };
    const latest = await access.adminFetch(await objectUrl("latest.json"), {
      method: "PUT",
      headers: { ...keyHeaders, "Content-Type": "application/json" },
      body: JSON.stringify(manifest, null, 2),
    });
    if (!latest.ok) throw new Error(`latest.json upload failed: ${latest.status}`);
    log("latest.json uploaded");

    log("Saving release notes to DB...");
    const row = await access.adminFetch(await access.urlOf("/rest/v1/release_notes"), {
      method: "POST",
      headers: { "Content-Type": "application/json", Prefer: "resolution=merge-duplicates" },
      body: JSON.stringify({ version, notes_html: input.html, published_at: deps.now().toISOString() }),
    });
    log(row.ok ? "Release notes saved" : `DB save warning: ${row.status}`);

    log("Cleaning up old builds...");
    const listing = await access.adminFetch(await access.urlOf(`/storage/v1/object/list/${UPDATE_BUCKET}`), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ prefix: "", limit: 100 }),
    });
    const objects = listing.ok ? parseJson(listing) : null;
    if (Array.isArray(objects)) {
      for (const name of buildsToPrune(objects as BucketObject[])) {
        const removed = await access.adminFetch(await access.urlOf(`/storage/v1/object/${UPDATE_BUCKET}`), {
          method: "DELETE",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ prefixes: [name, `${name}.sig`] }),
        });
        log(removed.ok ? `Removed old build: ${name}` : `Warning: could not remove old build: ${name}`);
      }
    }

    log(`\nv${version} published successfully!`);
    log(`Remember: git tag v${version} && git push origin main --tags`);
    return true;
  } catch (err) {
    log(`Error: ${errorText(err)}`);
    return false;
  }
}
