// One graphic or sound field of an item: archive and entry chosen from the archive index, the
// graphic's light, palette, colour and animation settings, and a live preview (the animated,
// tinted sprite, or the sound played in place).
import { useEffect, useMemo, useRef, useState } from "react";
import type { Row } from "../../formats/fieldPath";
import { ZPKParser, type ZpkSprite } from "../../formats/zpk";
import { archiveSpriteNames, isNoGraphic, resolveArchivePath, spriteArchives, spriteOf } from "../../services/archiveSprites";
import { useMapViewerStore, type ZpkIndexEntry } from "../../services/mapViewerStore";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { playIndexedSound } from "../vehicle-editor/editorShared";
import { WholeNumberInput } from "../vehicle-editor/FieldInput";
import {
  fittingZoom,
  GRAPHIC_LABEL_MAX,
  GRAPHIC_LABEL_MIN,
  PREVIEW_BOX_DEFAULT,
  PREVIEW_BOX_MAX,
  PREVIEW_BOX_MIN,
  previewFrameInterval,
  steppedZoom,
  tintPreviewPixels,
} from "./graphicPreview";

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

function useArchiveFolder(): string {
  const bloDirectory = useMapViewerStore((s) => s.bloDirectory);
  const serverPath = useLocalServerStore((s) => s.serverPath);
  return bloDirectory || (serverPath ? `${serverPath.replace(/[\\/]+$/, "")}/assets` : "");
}

/** Archive and entry pickers over one index; the entry list is the chosen archive's. */
function ArchiveEntryPickers(props: { index: ReadonlyMap<string, ZpkIndexEntry>; extension: string; record: Row; onChange(changes: Row): void; testId: string }) {
  const folder = useArchiveFolder();
  const archives = useMemo(() => spriteArchives(props.index), [props.index]);
  const blobName = String(props.record.blobName ?? "");
  const blobId = String(props.record.blobId ?? "");
  const bloPath = isNoGraphic(blobName) ? null : resolveArchivePath(props.index, blobName, folder);
  const entries = useMemo(() => (bloPath ? archiveSpriteNames(props.index, bloPath, props.extension) : []), [props.index, bloPath, props.extension]);
  const knownArchive = archives.some((a) => a.name.toLowerCase() === blobName.toLowerCase());
  const knownEntry = entries.some((e) => e.toLowerCase() === blobId.toLowerCase());
  return (
    <>
      <select className="input-neon w-32" data-testid={`${props.testId}-blo`} value={blobName} onChange={(e) => props.onChange({ blobName: e.target.value })}>
        <option value="None">None</option>
        {!knownArchive && !isNoGraphic(blobName) && <option value={blobName}>{blobName}</option>}
        {archives.map((a) => <option key={a.bloPath} value={a.name}>{a.name}</option>)}
      </select>
      <select className="input-neon w-36" data-testid={`${props.testId}-entry`} value={blobId} onChange={(e) => props.onChange({ blobId: e.target.value })}>
        <option value="None">None</option>
        {!knownEntry && !isNoGraphic(blobId) && <option value={blobId}>{blobId}</option>}
        {entries.map((e) => <option key={e} value={e}>{e}</option>)}
      </select>
    </>
  );
}

/** The animated preview of a graphic: every frame rendered and tinted, the zoom fitted to the box, the wheel zooming. */
function GraphicPreview({ graphic, bloPath }: { graphic: Row; bloPath: string | null }) {
  const boxWidth = usePlaygroundStore((s) => s.gfxPreviewWidth) ?? PREVIEW_BOX_DEFAULT;
  const boxHeight = usePlaygroundStore((s) => s.gfxPreviewHeight) ?? PREVIEW_BOX_DEFAULT;
  const [sprite, setSprite] = useState<ZpkSprite | null>(null);
  const [zoom, setZoom] = useState<number | null>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const blobId = String(graphic.blobId ?? "");
  useEffect(() => {
    setSprite(null);
    setZoom(null);
    if (!bloPath || isNoGraphic(blobId)) return;
    let live = true;
    void spriteOf(bloPath, blobId).then((s) => live && setSprite(s));
    return () => void (live = false);
  }, [bloPath, blobId]);

  const tint = {
    hue: Number(graphic.hue) || 0,
    saturation: Number(graphic.saturation) || 0,
    value: Number(graphic.value) || 0,
    lightPermutation: Number.isFinite(Number(graphic.lightPermutation)) ? Number(graphic.lightPermutation) : -1,
  };
  const frames = useMemo(() => {
    if (!sprite) return [];
    const count = Math.min(sprite.frames.length, Math.max(1, sprite.header.rowCount * sprite.header.columnCount));
    return Array.from({ length: count }, (_, i) => {
      const image = ZPKParser.renderFrameToImageData(sprite, i);
      tintPreviewPixels(image.data, tint);
      return image;
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [sprite, tint.hue, tint.saturation, tint.value, tint.lightPermutation]);
  const shownZoom = zoom ?? (frames[0] ? fittingZoom(frames[0], { width: boxWidth, height: boxHeight }) : 1);

  useEffect(() => {
    if (frames.length === 0) return;
    let at = 0;
    const draw = () => {
      const image = frames[at % frames.length];
      const c = canvas.current;
      const ctx = c?.getContext("2d");
      if (!c || !ctx) return;
      c.width = image.width;
      c.height = image.height;
      ctx.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
      at++;
    };
    draw();
    if (frames.length === 1) return;
    const timer = setInterval(draw, previewFrameInterval(Number(graphic.animationTime) || 0, sprite?.header.animationTime ?? 0));
    return () => clearInterval(timer);
  }, [frames, graphic.animationTime, sprite]);

  const onResized = () => {
    const el = box.current;
    if (!el) return;
    const w = clamp(Math.round(el.offsetWidth), PREVIEW_BOX_MIN, PREVIEW_BOX_MAX);
    const h = clamp(Math.round(el.offsetHeight), PREVIEW_BOX_MIN, PREVIEW_BOX_MAX);
    if (w !== boxWidth) usePlaygroundStore.getState().setGfxPreviewWidth(w);
    if (h !== boxHeight) usePlaygroundStore.getState().setGfxPreviewHeight(h);
  };
  return (
    <div
      ref={box}
      className="flex shrink-0 items-center justify-center overflow-hidden border border-gray-800 bg-black/50"
      style={{ width: boxWidth, height: boxHeight, resize: "both", minWidth: PREVIEW_BOX_MIN, minHeight: PREVIEW_BOX_MIN, maxWidth: PREVIEW_BOX_MAX, maxHeight: PREVIEW_BOX_MAX }}
      onMouseUp={onResized}
      onWheel={(e) => setZoom(steppedZoom(shownZoom, e.deltaY < 0))}
      title="Wheel to zoom"
    >
      {frames.length > 0 && <canvas ref={canvas} style={{ width: (frames[0].width * shownZoom) | 0, height: (frames[0].height * shownZoom) | 0, imageRendering: "pixelated" }} />}
    </div>
  );
}

function LabelColumn({ label }: { label: string }) {
  const width = usePlaygroundStore((s) => s.gfxLabelWidth) ?? 90;
  const drag = (e: React.PointerEvent) => {
    const startX = e.clientX;
    const move = (ev: PointerEvent) => usePlaygroundStore.getState().setGfxLabelWidth(clamp(width + ev.clientX - startX, GRAPHIC_LABEL_MIN, GRAPHIC_LABEL_MAX));
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  return (
    <span className="relative shrink-0 truncate pr-2 text-gray-400" style={{ width }}>
      {label}
      <span className="absolute right-0 top-0 h-full w-1 cursor-col-resize" onPointerDown={drag} />
    </span>
  );
}

export function ItemGraphicField({ label, field, graphic, onChange }: { label: string; field: string; graphic: Row | undefined; onChange(next: Row): void }) {
  const index = useMapViewerStore((s) => s.zpkIndex);
  const folder = useArchiveFolder();
  const g = graphic ?? {};
  const set = (changes: Row) => onChange({ ...g, ...changes });
  const bloPath = isNoGraphic(String(g.blobName ?? "")) ? null : resolveArchivePath(index, String(g.blobName), folder);
  const number = (key: string, title: string) => (
    <label className="flex items-center gap-1" title={title}>
      <span className="text-gray-500">{title}</span>
      <WholeNumberInput testId={`${field}-${key}`} value={Number(g[key]) || 0} onChange={(v) => set({ [key]: v })} />
    </label>
  );
  return (
    <div className="flex gap-2 border-b border-gray-900 py-1" data-testid={`graphic-${field}`}>
      <LabelColumn label={label} />
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex flex-wrap items-center gap-1">
          <ArchiveEntryPickers index={index} extension="zpk" record={g} onChange={set} testId={field} />
          {number("lightPermutation", "Light")}
          {number("animationTime", "Anim")}
        </div>
        <label className="flex items-center gap-1">
          <span className="text-gray-500">Palette</span>
          <input type="range" min={0} max={255} value={Number(g.paletteOffset) || 0} onChange={(e) => set({ paletteOffset: Number(e.target.value) })} />
          <span className="w-8 text-right">{Number(g.paletteOffset) || 0}</span>
        </label>
        <div className="flex flex-wrap items-center gap-1">
          {(["hue", "saturation", "value"] as const).map((key) => (
            <span key={key} className="flex items-center gap-1">
              {number(key, key[0].toUpperCase() + key.slice(1))}
              <button className="btn-neon px-1 text-xs" onClick={() => set({ [key]: 0 })}>Reset</button>
            </span>
          ))}
        </div>
      </div>
      <GraphicPreview graphic={g} bloPath={bloPath} />
    </div>
  );
}

export function ItemSoundField({ label, field, sound, volume, onChange }: { label: string; field: string; sound: Row | undefined; volume: number; onChange(next: Row): void }) {
  const index = useMapViewerStore((s) => s.wavIndex);
  const s = sound ?? {};
  return (
    <div className="flex items-center gap-2 py-1" data-testid={`sound-${field}`}>
      <LabelColumn label={label} />
      <ArchiveEntryPickers index={index} extension="wav" record={s} onChange={(changes) => onChange({ ...s, ...changes })} testId={field} />
      <button className="btn-neon" title="Play" onClick={() => void playIndexedSound(String(s.blobName ?? ""), String(s.blobId ?? ""), volume).catch(() => {})}>
        ▶
      </button>
    </div>
  );
}
