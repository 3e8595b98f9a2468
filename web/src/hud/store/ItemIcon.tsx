// An item's icon graphic drawn from its first frame, or an empty square while none is known.
import { useEffect, useState } from "react";
import type { Item, ItemGraphic } from "../../formats/itm";
import { ZPKParser, type ZpkSprite } from "../../formats/zpk";

let loader: Promise<typeof import("./iconLoader")> | null = null;
const iconLoader = () => (loader ??= import("./iconLoader"));
const urls = new WeakMap<ZpkSprite, string | null>();

function urlOf(sprite: ZpkSprite | null): string | null {
  if (!sprite || sprite.frames.length === 0) return null;
  if (urls.has(sprite)) return urls.get(sprite)!;
  const image = ZPKParser.renderFrameToImageData(sprite, 0);
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  const ctx = canvas.getContext("2d");
  const url = ctx ? (ctx.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0), canvas.toDataURL("image/png")) : null;
  urls.set(sprite, url);
  return url;
}

export function ItemIcon({ item, size, graphic }: { item?: Item; size: number; graphic?: { blobName: string; blobId: string } }) {
  const ref = graphic ?? (item?.iconGraphic as ItemGraphic | undefined);
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!ref) return;
    let live = true;
    void iconLoader()
      .then((m) => m.iconOf(ref.blobName, ref.blobId))
      .then((sprite) => live && setUrl(urlOf(sprite)), () => undefined);
    return () => void (live = false);
  }, [ref?.blobName, ref?.blobId]); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <span className="inline-flex shrink-0 items-center justify-center bg-black/40" style={{ width: size, height: size }}>
      {url && <img alt="" src={url} className="max-h-full max-w-full" style={{ imageRendering: "pixelated" }} />}
    </span>
  );
}
