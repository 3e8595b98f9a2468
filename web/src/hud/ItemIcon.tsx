// An item's icon in HUD lists: the first frame of its icon graphic from the archive index, drawn
// small; the name's first letter while it loads or when the item has none.
import { useEffect, useState } from "react";
import { invoke } from "../ipc/transport";
import { mapViewerStore } from "../services/mapViewerStore";

const ICON_PX = 16;
const icons = new Map<string, Promise<string | null>>();

function iconUrl(blobName: string, blobId: string): Promise<string | null> {
  const key = `${blobName}::${blobId}`.toLowerCase();
  let found = icons.get(key);
  if (!found) {
    const entry = mapViewerStore.getState().getZpkEntry(blobId, blobName);
    found = entry
      ? invoke<{ data_url: string }>("extract_zpk_thumbnail", { bloPath: entry.bloPath, entryName: entry.entryName, frameIndex: 0, maxSize: ICON_PX }).then((t) => t.data_url, () => null)
      : Promise.resolve(null);
    // An entry missing from an index still being built may show up later.
    if (entry) icons.set(key, found);
  }
  return found;
}

export function ItemIcon({ item, name }: { item: Readonly<Record<string, unknown>> | undefined; name: string }) {
  const graphic = item?.iconGraphic as { blobName?: string; blobId?: string } | undefined;
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    setUrl(null);
    if (!graphic?.blobName || !graphic?.blobId) return;
    let live = true;
    void iconUrl(graphic.blobName, graphic.blobId).then((u) => live && setUrl(u));
    return () => void (live = false);
  }, [graphic?.blobName, graphic?.blobId]);
  if (url) return <img alt="" src={url} width={ICON_PX} height={ICON_PX} className="shrink-0" style={{ imageRendering: "pixelated", objectFit: "contain" }} />;
  return <span className="w-4 shrink-0 rounded bg-gray-700 text-center">{name.charAt(0)}</span>;
}
