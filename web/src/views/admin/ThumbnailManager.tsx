// "Admin: Zone Thumbnails": the thumbnail bucket by level, uploads and deletes with the service
// key, and the name map the manifest keeps for the launcher.
import { useEffect, useState } from "react";
import { hostedUrl, THUMBNAIL_BUCKET, type ThumbnailManifest } from "../../account/hosted";
import { hostedClient } from "../../account/services";
import {
  deleteThumbnail,
  fetchManifestFresh,
  groupThumbnails,
  listBucket,
  megabytes,
  parseNameMap,
  saveNameMap,
  uploadThumbnails,
  type BucketFile,
} from "../../account/thumbnailAdmin";
import { confirm } from "../../ipc/plugins/dialog";
import { thumbnailDeps } from "./adminServices";

const NAME_MAP_HINT = 'Zone display name → LVL basename (e.g. "CTF - Twin Peaks 2.0" → "ks10_2")';

function Preview({ file, base }: { file: BucketFile; base: string }) {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    void hostedClient.config().then(
      (config) => setSrc(hostedUrl(config, `/storage/v1/object/public/${THUMBNAIL_BUCKET}/${encodeURIComponent(file.name)}?t=${Date.now()}`)),
      () => setSrc(null),
    );
  }, [file.name]);
  return src ? <img src={src} alt={`${base} ${file.name}`} className="h-20 w-20 rounded object-cover" /> : <div className="h-20 w-20 rounded bg-gray-800" />;
}

export function ThumbnailManager() {
  const [files, setFiles] = useState<BucketFile[] | null>(null);
  const [manifest, setManifest] = useState<ThumbnailManifest | null>(null);
  const [busy, setBusy] = useState(false);
  const [lines, setLines] = useState<string[]>([]);
  const [nameMapText, setNameMapText] = useState("{}");

  const reload = async () => {
    const [list, m] = await Promise.all([listBucket(thumbnailDeps), fetchManifestFresh(thumbnailDeps)]);
    setFiles(list);
    setManifest(m);
    setNameMapText(JSON.stringify(m.nameMap, null, 2));
  };
  useEffect(() => {
    void reload();
  }, []);

  const upload = async (picked: FileList | null) => {
    if (!picked || picked.length === 0) return;
    setBusy(true);
    const chosen = await Promise.all([...picked].map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
    setLines(await uploadThumbnails(thumbnailDeps, chosen));
    setBusy(false);
    await reload();
  };
  const remove = async (name: string) => {
    if (!(await confirm(`Delete ${name}?`))) return;
    setLines([`Deleting ${name}...`]);
    setLines([await deleteThumbnail(thumbnailDeps, name)]);
    await reload();
  };
  const saveMap = async () => {
    const parsed = parseNameMap(nameMapText);
    if ("error" in parsed) {
      setLines([parsed.error]);
      return;
    }
    setLines([await saveNameMap(thumbnailDeps, parsed.map)]);
    await reload();
  };

  const levels = groupThumbnails(files ?? []);
  const names = manifest?.nameMap ?? {};
  const displayNames = (base: string) => Object.keys(names).filter((n) => names[n] === base);
  return (
    <div className="text-sm" data-testid="thumbnail-manager">
      <div className="mb-3 flex items-center gap-3">
        <h2 className="text-base font-semibold">Admin: Zone Thumbnails</h2>
        {manifest && (
          <span className="text-gray-400">
            v{manifest.version} · {Object.keys(manifest.thumbnails).length} zones · {Object.keys(names).length} name mappings
          </span>
        )}
        <label className="ml-auto cursor-pointer rounded bg-cyan-700 px-3 py-1">
          {busy ? "Uploading..." : "Upload Files"}
          <input
            type="file"
            multiple
            accept=".jpg,.jpeg"
            className="hidden"
            aria-label="Upload Files"
            disabled={busy}
            onChange={(e) => {
              void upload(e.target.files);
              e.target.value = "";
            }}
          />
        </label>
      </div>
      {lines.length > 0 && (
        <div className="mb-3 rounded bg-gray-900 p-2" data-testid="thumbnail-log">
          {lines.map((l, i) => <div key={i}>{l}</div>)}
        </div>
      )}
      {files === null ? (
        <div>Loading...</div>
      ) : (
        <div className="mb-4 flex flex-col gap-2">
          {levels.map((level) => (
            <div key={level.base} className="flex items-center gap-3 rounded border border-gray-800 p-2">
              <div className="w-40">
                <div className="font-semibold">{level.base}</div>
                <div className="text-xs text-gray-400">{displayNames(level.base).join(", ")}</div>
              </div>
              {([level.render, level.physics].filter(Boolean) as BucketFile[]).map((file) => (
                <div key={file.name} className="flex items-center gap-2">
                  <Preview file={file} base={level.base} />
                  <div>
                    <div>{file.name}</div>
                    <div className="text-xs text-gray-400">{megabytes(file.size)} MB</div>
                    <button type="button" className="text-xs text-red-400" onClick={() => void remove(file.name)}>Delete</button>
                  </div>
                </div>
              ))}
            </div>
          ))}
        </div>
      )}
      <div>
        <div className="mb-1 font-semibold">Name Map</div>
        <div className="mb-1 text-xs text-gray-400">{NAME_MAP_HINT}</div>
        <textarea aria-label="Name Map" className="h-32 w-full rounded bg-gray-900 p-2 font-mono text-xs" value={nameMapText} onChange={(e) => setNameMapText(e.target.value)} />
        <button type="button" className="mt-1 rounded bg-cyan-700 px-3 py-1" onClick={() => void saveMap()}>Save Name Map</button>
      </div>
    </div>
  );
}
