// Pieces the vehicle and skill editors share: the file toolbar, collapsible sections, sprite
// previews from the archive index, sound previews and the start-up auto-load.
import { useEffect, useState, type ReactNode } from "react";
import { invoke } from "../../ipc/transport";
import { extractBloEntryChecked } from "../../services/fileAccess";
import { mapViewerStore, useMapViewerStore } from "../../services/mapViewerStore";
import { joinFolder } from "../../stores/editorFiles";
import { useLocalServerStore } from "../../stores/useLocalServerStore";

export function EditorToolbar(props: {
  title: string;
  filePath: string;
  isDirty: boolean;
  onNew(): void;
  onOpen(): void;
  onSave(): void;
  onSaveAs(): void;
  onAuto(): void;
  children?: ReactNode;
}) {
  return (
    <header className="flex flex-wrap items-center gap-2 border-b border-cyan-900 p-2">
      <h1 className="text-glow mr-3 text-lg text-cyan-300">{props.title}</h1>
      <button className="btn-neon" onClick={props.onNew}>New</button>
      <button className="btn-neon" onClick={props.onOpen}>Open</button>
      <button className="btn-neon" onClick={props.onSave}>Save</button>
      <button className="btn-neon" onClick={props.onSaveAs}>Save As</button>
      <button className="btn-neon" onClick={props.onAuto} title="Load from the zone's level set">Auto</button>
      {props.children}
      <span className="ml-auto truncate text-xs text-gray-400" data-testid="editor-file">
        {props.filePath || "(unsaved)"}{props.isDirty ? " •" : ""}
      </span>
    </header>
  );
}

export function Section(props: { id: string; title: string; collapsed: boolean; onToggle(id: string): void; children: ReactNode }) {
  return (
    <section className="card-neon mb-2" data-section={props.id}>
      <button className="w-full px-2 py-1 text-left text-cyan-200" onClick={() => props.onToggle(props.id)}>
        {props.collapsed ? "▸" : "▾"} {props.title}
      </button>
      {!props.collapsed && <div className="px-3 pb-3">{props.children}</div>}
    </section>
  );
}

const isNone = (name: string | undefined) => !name || name.trim() === "" || name.trim().toLowerCase() === "none";

/** A sprite of the archive index (archive name, entry name) drawn at `zoom`; nothing when missing. */
export function SpritePreview({ blobName, blobId, zoom = 1, size = 96 }: { blobName?: string; blobId?: string; zoom?: number; size?: number }) {
  const indexBuilt = useMapViewerStore((s) => s.indexBuilt);
  const [image, setImage] = useState<{ url: string; width: number; height: number } | null>(null);
  useEffect(() => {
    setImage(null);
    if (isNone(blobName) || isNone(blobId)) return;
    const entry = mapViewerStore.getState().getZpkEntry(blobId!, blobName);
    if (!entry) return;
    let live = true;
    invoke<{ data_url: string; width: number; height: number }>("extract_zpk_thumbnail", { bloPath: entry.bloPath, entryName: entry.entryName, frameIndex: 0, maxSize: size }).then(
      (t) => live && setImage({ url: t.data_url, width: t.width, height: t.height }),
      () => {},
    );
    return () => void (live = false);
  }, [blobName, blobId, size, indexBuilt]);
  if (!image) return null;
  return <img alt={blobId} src={image.url} width={image.width * zoom} height={image.height * zoom} style={{ imageRendering: "pixelated" }} />;
}

export const PREVIEW_ZOOMS = [8, 6, 4, 3, 2, 1.5, 1, 0.75, 0.5, 0.35, 0.25] as const;

/** Plays a sound entry of the archive index at `volume` (0..1). */
export async function playIndexedSound(blobName: string, blobId: string, volume: number): Promise<void> {
  if (isNone(blobName) || isNone(blobId)) return;
  const entry = mapViewerStore.getState().wavIndex.get(blobId.toLowerCase()) ?? mapViewerStore.getState().getZpkEntry(blobId, blobName);
  if (!entry) return;
  const bytes = await extractBloEntryChecked(entry.bloPath, entry.entryName);
  const url = URL.createObjectURL(new Blob([bytes.slice().buffer], { type: "audio/wav" }));
  const audio = new Audio(url);
  audio.volume = Math.min(1, Math.max(0, volume));
  audio.onended = () => URL.revokeObjectURL(url);
  await audio.play().catch(() => URL.revokeObjectURL(url));
}

/**
 * On opening an editor: read the zone's level set when a server folder is set, auto-load once
 * when nothing is loaded, and build the archive index of the server's "assets" when not built.
 */
export function useEditorStartup(isLoaded: () => boolean, autoLoad: () => Promise<void>): void {
  const serverPath = useLocalServerStore((s) => s.serverPath);
  useEffect(() => {
    if (!serverPath) return;
    let live = true;
    (async () => {
      const server = useLocalServerStore.getState();
      if (!server.serverConfig) await server.loadServerConfig().catch(() => {});
      if (!useLocalServerStore.getState().levelConfig) await useLocalServerStore.getState().loadLevelConfig().catch(() => {});
      if (live && !isLoaded() && useLocalServerStore.getState().levelConfig) await autoLoad();
    })();
    const viewer = mapViewerStore.getState();
    if (!viewer.indexBuilt && !viewer.isIndexing) void viewer.buildZpkIndex(joinFolder(serverPath, "assets")).catch(() => {});
    return () => void (live = false);
    // Once per opening of the view (and when the server folder changes).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [serverPath]);
}
