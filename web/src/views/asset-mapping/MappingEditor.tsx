// The side-by-side mapping editor: pick a sprite in the library's archives, see its frame beside
// (or under) the mapped HD image, and set scale, offsets and the drawn size.
import { useEffect, useMemo, useState } from "react";
import { errorText } from "../../lib/errorText";
import { pickDirectory, pickOpenFile } from "../../services/fileAccess";
import { useAssetMappingStore, type AssetMapping, type NewMapping } from "../../stores/assetMappingStore";
import { useAppStore } from "../../stores/useAppStore";
import { useLibraryStore, libraryStore } from "../library/libraryInstance";
import { assetFolder, imageDataUrl, relativeToFolders, zpkThumbnail, type ZpkThumbnail } from "./mappingServices";

type Compare = "side" | "overlay" | "compare";

/** The next or previous multiple of 256 from `value` (never the value itself). */
export function snap256(value: number, direction: -1 | 1): number {
  const step = 256;
  const next = direction > 0 ? Math.floor(value / step) * step + step : Math.ceil(value / step) * step - step;
  return Math.max(step, next);
}

/** The frame an image path names ("rock_3.png" is frame index 2); undefined for none. */
export function frameOfImagePath(path: string): number | undefined {
  const m = /_(\d+)\.png$/i.exec(path);
  return m ? Math.max(0, Number(m[1]) - 1) : undefined;
}

const blank = (bloFileName: string, zpkName: string, frame: number): NewMapping => ({
  zpkRef: { bloFileName, zpkName, frameIndex: frame }, upscaledAssetPath: "", scaleFactor: 4, offsetX: 0, offsetY: 0,
});

function NumberField(props: { label: string; value: number | undefined; onChange(v: number | undefined): void; step?: number }) {
  return (
    <label className="flex items-center gap-2">
      <span className="w-24 text-gray-400">{props.label}</span>
      <input
        className="input-neon w-24"
        type="number"
        step={props.step ?? 1}
        value={props.value ?? ""}
        onChange={(e) => props.onChange(e.target.value === "" ? undefined : Number(e.target.value))}
      />
    </label>
  );
}

export function MappingEditor() {
  const bloFiles = useLibraryStore((s) => s.bloFiles);
  const contents = useLibraryStore((s) => s.loadedContents);
  const [archive, setArchive] = useState<string | null>(null);
  const [sprite, setSprite] = useState<string | null>(null);
  const [frame, setFrame] = useState(0);
  const [draft, setDraft] = useState<NewMapping | null>(null);
  const [savedId, setSavedId] = useState<string | null>(null);
  const [zpk, setZpk] = useState<ZpkThumbnail | null>(null);
  const [hdUrl, setHdUrl] = useState<string | null>(null);
  const [compare, setCompare] = useState<Compare>("side");
  const [opacity, setOpacity] = useState(0.5);
  /** Compare mode: the share of the width, from the left, that shows the HD image over the ZPK frame. */
  const [split, setSplit] = useState(0.5);
  const [viewZoom, setViewZoom] = useState(4);
  const [message, setMessage] = useState("");
  const mappings = useAssetMappingStore((s) => s.mappings);
  const archiveName = archive ? (bloFiles.find((f) => f.path === archive)?.name ?? "") : "";
  const entries = useMemo(() => (archive ? (contents.get(archive)?.entries ?? []).filter((e) => /\.zpk$/i.test(e.name)) : []), [archive, contents]);

  const open = (entry: string, wantedFrame?: number) => {
    const found = useAssetMappingStore.getState().getMappingByZpk(archiveName, entry, wantedFrame);
    setSprite(entry);
    setSavedId(found?.id ?? null);
    const start = wantedFrame ?? (found ? (frameOfImagePath(found.upscaledAssetPath) ?? found.zpkRef.frameIndex ?? 0) : 0);
    setFrame(start);
    setDraft(found ? { ...found } : blank(archiveName, entry, start));
  };

  useEffect(() => {
    if (!archive || !sprite) return;
    let live = true;
    zpkThumbnail(archive, sprite, frame, 1024).then(
      (t) => live && setZpk(t),
      (err) => live && (setZpk(null), setMessage(`Failed to render ${sprite}: ${errorText(err)}`)),
    );
    return () => void (live = false);
  }, [archive, sprite, frame]);

  useEffect(() => {
    const path = draft?.upscaledAssetPath;
    if (!path) return void setHdUrl(null);
    let live = true;
    assetFolder()
      .catch(() => "")
      .then((folder) => imageDataUrl(folder, path))
      .then((url) => live && setHdUrl(url));
    return () => void (live = false);
  }, [draft?.upscaledAssetPath]);

  const chooseFolder = async () => {
    const folder = await pickDirectory("Choose a folder of archives");
    if (folder) await libraryStore.getState().scanDirectory(folder, false);
  };
  const chooseArchive = async (path: string) => {
    setArchive(path);
    setSprite(null);
    await libraryStore.getState().loadBloContents(path);
  };
  const set = (fields: Partial<NewMapping>) => draft && setDraft({ ...draft, ...fields });
  const changePng = async () => {
    const picked = await pickOpenFile({ title: "Browse for PNG...", filterName: "PNG", extensions: ["png"] });
    if (!picked) return;
    const folders = [await assetFolder().catch(() => ""), useAppStore.getState().upscaledAssetsPath];
    set({ upscaledAssetPath: relativeToFolders(picked, folders) });
  };
  const save = () => {
    if (!draft || !sprite) return;
    const record: NewMapping = {
      ...draft, zpkRef: { ...draft.zpkRef, frameIndex: frame }, naturalWidth: zpk?.width, naturalHeight: zpk?.height,
    };
    const store = useAssetMappingStore.getState();
    if (savedId && store.getMappingById(savedId)) store.updateMapping(savedId, record);
    else setSavedId(store.addMapping(record));
    setMessage("Mapping saved");
  };
  const remove = () => {
    if (savedId) useAssetMappingStore.getState().removeMapping(savedId);
    setSavedId(null);
    setDraft(sprite ? blank(archiveName, sprite, frame) : null);
    setMessage("Mapping removed");
  };

  const mapped = (entry: string) => mappings.some((m: AssetMapping) => m.zpkRef.bloFileName.toLowerCase() === archiveName.toLowerCase() && m.zpkRef.zpkName.toLowerCase() === entry.toLowerCase());
  const stale = (entry: string) => mappings.some((m) => m.zpkRef.zpkName.toLowerCase() === entry.toLowerCase() && m.zpkRef.bloFileName.toLowerCase() === archiveName.toLowerCase() && m.naturalWidth === undefined);
  const scale = draft?.scaleFactor || 1;
  const hdWidth = draft?.targetWidth ?? (zpk ? zpk.width * scale : undefined);
  const hdHeight = draft?.targetHeight ?? (zpk ? zpk.height * scale : undefined);

  return (
    <div className="grid h-full grid-cols-[16rem_16rem_1fr] gap-3">
      <section className="card-neon overflow-auto p-2">
        <button className="btn-neon mb-2 w-full" onClick={chooseFolder}>Choose archive folder…</button>
        {bloFiles.length === 0 && <p className="text-gray-500">No archives loaded.</p>}
        {bloFiles.map((f) => (
          <button key={f.path} className={`block w-full truncate text-left ${f.path === archive ? "text-cyan-300" : "text-gray-300"}`} onClick={() => chooseArchive(f.path)}>
            {f.name}
          </button>
        ))}
      </section>
      <section className="card-neon overflow-auto p-2" data-testid="mapping-sprites">
        {entries.map((e) => (
          <button key={e.name} className={`block w-full truncate text-left ${e.name === sprite ? "text-cyan-300" : "text-gray-300"}`} onClick={() => open(e.name)}>
            {mapped(e.name) ? "✓ " : ""}{e.name}{stale(e.name) ? " ⚠ Re-save" : ""}
          </button>
        ))}
      </section>
      <section className="card-neon flex flex-col gap-3 overflow-auto p-3">
        {!draft || !sprite ? (
          <p className="text-gray-500">Select a sprite in the archive list.</p>
        ) : (
          <>
            <div className="flex items-center gap-2">
              <strong>{archiveName} / {sprite}</strong>
              <button className="btn-neon" disabled={frame <= 0} onClick={() => setFrame(frame - 1)}>◀</button>
              <span>Frame {frame + 1} / {zpk?.frame_count ?? "?"}</span>
              <button className="btn-neon" disabled={zpk !== null && frame >= zpk.frame_count - 1} onClick={() => setFrame(frame + 1)}>▶</button>
              <select className="input-neon" value={compare} onChange={(e) => setCompare(e.target.value as Compare)}>
                <option value="side">Side by side</option>
                <option value="overlay">Overlay</option>
                <option value="compare">Compare</option>
              </select>
              <select className="input-neon" value={viewZoom} onChange={(e) => setViewZoom(Number(e.target.value))} title="View zoom">
                {[1, 2, 4, 8].map((z) => <option key={z} value={z}>{z}×</option>)}
              </select>
              {compare === "overlay" && (
                <input type="range" min={0} max={1} step={0.05} value={opacity} onChange={(e) => setOpacity(Number(e.target.value))} title="Overlay opacity" />
              )}
              {compare === "compare" && (
                <input type="range" min={0} max={1} step={0.01} value={split} onChange={(e) => setSplit(Number(e.target.value))} title="HD on the left of the line, the ZPK frame on the right" />
              )}
            </div>
            <div className={`flex gap-4 ${compare !== "side" ? "relative" : ""}`} style={{ imageRendering: "pixelated" }} data-testid="mapping-compare">
              {zpk && <img alt="ZPK frame" src={zpk.data_url} width={zpk.width * scale * viewZoom} height={zpk.height * scale * viewZoom} />}
              {hdUrl && (
                <img
                  alt="HD image"
                  src={hdUrl}
                  width={hdWidth === undefined ? undefined : hdWidth * viewZoom}
                  height={hdHeight === undefined ? undefined : hdHeight * viewZoom}
                  style={
                    compare === "overlay"
                      ? { position: "absolute", left: draft.offsetX * viewZoom, top: draft.offsetY * viewZoom, opacity }
                      : compare === "compare"
                        ? { position: "absolute", left: draft.offsetX * viewZoom, top: draft.offsetY * viewZoom, clipPath: `inset(0 ${(1 - split) * 100}% 0 0)` }
                        : undefined
                  }
                />
              )}
              {!hdUrl && <p className="text-gray-500">{draft.upscaledAssetPath ? "HD image not found" : "No HD image chosen"}</p>}
            </div>
            <div className="flex items-center gap-2">
              <span className="truncate text-gray-300" title={draft.upscaledAssetPath}>{draft.upscaledAssetPath || "(no PNG)"}</span>
              <button className="btn-neon" onClick={changePng}>{draft.upscaledAssetPath ? "Change PNG" : "Browse for PNG..."}</button>
            </div>
            <div className="grid grid-cols-2 gap-2">
              <NumberField label="Scale" step={0.25} value={draft.scaleFactor} onChange={(v) => set({ scaleFactor: v ?? 1 })} />
              <NumberField label="Offset X" value={draft.offsetX} onChange={(v) => set({ offsetX: v ?? 0 })} />
              <NumberField label="Offset Y" value={draft.offsetY} onChange={(v) => set({ offsetY: v ?? 0 })} />
            </div>
            <fieldset className="flex flex-wrap items-center gap-2">
              <legend className="text-gray-400">Target Dimensions</legend>
              <NumberField label="Width" value={draft.targetWidth} onChange={(v) => set({ targetWidth: v })} />
              <button className="btn-neon" onClick={() => set({ targetWidth: snap256(hdWidth ?? 256, -1) })}>←256</button>
              <button className="btn-neon" onClick={() => set({ targetWidth: snap256(hdWidth ?? 0, 1) })}>→256</button>
              <NumberField label="Height" value={draft.targetHeight} onChange={(v) => set({ targetHeight: v })} />
              <button className="btn-neon" onClick={() => set({ targetHeight: snap256(hdHeight ?? 256, -1) })}>←256</button>
              <button className="btn-neon" onClick={() => set({ targetHeight: snap256(hdHeight ?? 0, 1) })}>→256</button>
            </fieldset>
            <label className="flex flex-col gap-1">
              <span className="text-gray-400">Notes</span>
              <textarea className="input-neon" value={draft.notes ?? ""} onChange={(e) => set({ notes: e.target.value })} />
            </label>
            <div className="flex gap-2">
              <button className="btn-neon" disabled={!draft.upscaledAssetPath} onClick={save}>Save Mapping</button>
              <button className="btn-neon-magenta" disabled={!savedId} onClick={remove}>Remove</button>
              <span className="text-gray-400">{message}</span>
            </div>
          </>
        )}
      </section>
    </div>
  );
}
