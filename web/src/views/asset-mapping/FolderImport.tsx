// Folder import: bind the PNG files of a folder (an image tool's export, or any folder) to the
// sprites and frames of one archive; the bindings become mappings.
import { useEffect, useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickDirectory, pickOpenFile } from "../../services/fileAccess";
import { useAssetMappingStore, type NewMapping } from "../../stores/assetMappingStore";
import { joinAssetPath } from "../../stores/assetMappingTasks";
import { readStored, writeStored } from "../../stores/persisted";
import { assetFolder, galleryThumbnails, listFolder, relativeToFolders, zpkThumbnail } from "./mappingServices";
import { DRILLED_ZPK_KEY, pngFilesInOrder, readRecentBlos, rememberRecentBlo } from "./folderImport";
import { useAppStore } from "../../stores/useAppStore";
import { libraryStore } from "../library/libraryInstance";

interface Binding {
  png: string;
  zpkName: string;
  frameIndex: number;
}

function Thumb({ thumbKey, label }: { thumbKey: string; label: string }) {
  const [url, setUrl] = useState(() => galleryThumbnails.peek(thumbKey) ?? null);
  useEffect(() => {
    let live = true;
    galleryThumbnails.get(thumbKey).then((u) => live && setUrl(u), () => {});
    return () => void (live = false);
  }, [thumbKey]);
  return url ? <img alt={label} src={url} className="h-16 w-16 object-contain" /> : <div className="h-16 w-16 bg-black/40" />;
}

const fileName = (p: string) => p.split(/[\\/]/).pop() ?? p;

export function FolderImport() {
  const [folder, setFolder] = useState<string | null>(null);
  const [pngs, setPngs] = useState<string[]>([]);
  const [recent, setRecent] = useState(readRecentBlos);
  const [archive, setArchive] = useState<string | null>(null);
  const [sprites, setSprites] = useState<string[]>([]);
  const [frames, setFrames] = useState<Record<string, number>>({});
  const [picked, setPicked] = useState<string | null>(null);
  const [drilled, setDrilled] = useState<string | null>(() => (typeof readStored(DRILLED_ZPK_KEY) === "string" ? (readStored(DRILLED_ZPK_KEY) as string) : null));
  const [frame, setFrame] = useState(0);
  const [bindings, setBindings] = useState<Binding[]>([]);
  const [message, setMessage] = useState("");

  const chooseFolder = async () => {
    const chosen = await pickDirectory("Choose a folder of HD PNGs");
    if (!chosen) return;
    try {
      setPngs(pngFilesInOrder(await listFolder(chosen)));
      setFolder(chosen);
      setBindings([]);
    } catch (err) {
      setMessage(`Failed to read folder: ${errorText(err)}`);
    }
  };
  const chooseArchive = async (path: string | null) => {
    const chosen = path ?? (await pickOpenFile({ title: "Choose target BLO", filterName: "BLO Files", extensions: ["blo"] }));
    if (!chosen) return;
    setArchive(chosen);
    setRecent(rememberRecentBlo(chosen));
    const listing = await libraryStore.getState().loadBloContents(chosen);
    setSprites((listing?.entries ?? []).map((e) => e.name).filter((n) => /\.zpk$/i.test(n)));
  };
  const drill = async (sprite: string) => {
    setDrilled(sprite);
    writeStored(DRILLED_ZPK_KEY, sprite);
    setFrame(0);
    if (archive && frames[sprite] === undefined) {
      const t = await zpkThumbnail(archive, sprite, 0, 128).catch(() => null);
      if (t) setFrames((f) => ({ ...f, [sprite]: t.frame_count }));
    }
  };
  const bind = () => {
    if (!picked || !drilled) return;
    setBindings((list) => [...list.filter((b) => b.png !== picked), { png: picked, zpkName: drilled, frameIndex: frame }]);
    setPicked(null);
  };
  const create = async () => {
    if (!folder || !archive) return;
    const folders = [await assetFolder().catch(() => ""), useAppStore.getState().upscaledAssetsPath];
    const made: NewMapping[] = bindings.map((b) => ({
      zpkRef: { bloFileName: fileName(archive), zpkName: b.zpkName, frameIndex: b.frameIndex },
      upscaledAssetPath: relativeToFolders(joinAssetPath(folder, b.png), folders),
      scaleFactor: 4, offsetX: 0, offsetY: 0,
    }));
    const count = useAssetMappingStore.getState().addMappingsBatch(made);
    setBindings([]);
    setMessage(`Created ${count} mappings`);
  };

  return (
    <div className="flex flex-col gap-3">
      <p className="text-gray-400">Import a folder of HD PNGs (from Clipping Magic export or any folder). Pick one PNG, then click a ZPK file (and frame) in the list to bind it. Auto-pairs normal maps by filename token (e.g. obj1).</p>
      <div className="flex flex-wrap items-center gap-2">
        <button className="btn-neon" onClick={chooseFolder}>Choose folder…</button>
        <span className="text-gray-300">{folder ?? "No folder chosen"}</span>
        <button className="btn-neon" onClick={() => chooseArchive(null)}>Choose target BLO…</button>
        {recent.map((p) => (
          <button key={p} className={p === archive ? "btn-neon-magenta" : "btn-neon"} onClick={() => chooseArchive(p)}>{fileName(p)}</button>
        ))}
      </div>
      <div className="grid grid-cols-2 gap-3">
        <section className="card-neon flex max-h-[32rem] flex-wrap gap-2 overflow-auto p-2">
          {folder && pngs.map((png) => (
            <button key={png} className={`flex flex-col items-center ${png === picked ? "ring-2 ring-cyan-400" : ""}`} onClick={() => setPicked(png)}>
              <Thumb thumbKey={`png|${joinAssetPath(folder, png)}`} label={png} />
              <span className="max-w-20 truncate text-xs">{png}</span>
            </button>
          ))}
        </section>
        <section className="card-neon flex max-h-[32rem] flex-wrap gap-2 overflow-auto p-2">
          {archive && sprites.map((s) => (
            <button key={s} className={`flex flex-col items-center ${s === drilled ? "ring-2 ring-fuchsia-400" : ""}`} onClick={() => drill(s)}>
              <Thumb thumbKey={`zpk|${archive}|${s}|0`} label={s} />
              <span className="max-w-20 truncate text-xs">{s}{frames[s] ? ` (${frames[s]})` : ""}</span>
            </button>
          ))}
        </section>
      </div>
      <div className="flex items-center gap-2">
        <span>Frame</span>
        <input className="input-neon w-20" type="number" min={0} max={Math.max(0, (frames[drilled ?? ""] ?? 1) - 1)} value={frame} onChange={(e) => setFrame(Math.max(0, Math.floor(Number(e.target.value) || 0)))} />
        <button className="btn-neon" disabled={!picked || !drilled} onClick={bind}>Bind {picked ?? "PNG"} → {drilled ?? "ZPK"}</button>
        <button className="btn-neon" disabled={bindings.length === 0} onClick={create}>Create {bindings.length} mappings</button>
        <span className="text-gray-400">{message}</span>
      </div>
      <ul className="text-gray-300">
        {bindings.map((b) => (
          <li key={b.png}>{b.png} → {b.zpkName} frame {b.frameIndex}</li>
        ))}
      </ul>
    </div>
  );
}
