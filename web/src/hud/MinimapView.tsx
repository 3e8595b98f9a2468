// The map panel's live minimap: the level image (with the .lio objects when shown) under a marker
// layer redrawn every animation frame. The wheel zooms around the cursor, the right button pans,
// a double click resets, a left click asks for a warp to the clicked tile.
import { useEffect, useRef, useState } from "react";
import { LIO_TYPE_COLORS } from "../formats/lio";
import type { PlaygroundLvl } from "../stores/playgroundSession";
import { minimapMarkers, type MinimapMarkerInput } from "./minimapMarkers";
import { lioTile, MINIMAP_INITIAL_ZOOM, minimapCaption, minimapPanelHeight, wheelZoom, zoomAroundCursor } from "./minimapRules";
import { drawRadarMarker } from "../render/world/radarDraw";

export interface MinimapPicture {
  canvas: CanvasImageSource & { width: number; height: number };
  pixelsPerTile: number;
}

export interface MinimapViewProps {
  lvl: PlaygroundLvl;
  picture: MinimapPicture;
  showLio: boolean;
  width: number;
  /** The live markers' input, without the pixels per tile; none draws no markers. */
  markers(): Omit<MinimapMarkerInput, "pixelsPerTile"> | null;
  canWarp(): boolean;
  onWarp(x: number, y: number): void;
}

interface View {
  zoom: number;
  pan: { x: number; y: number };
}

/** The image-to-screen transform of a view: scale and offset (the map always covers the frame). */
function layout(view: View, frame: { width: number; height: number }, image: { width: number; height: number }, player: { x: number; y: number } | null) {
  const scale = (frame.width / Math.max(1, image.width)) * view.zoom;
  if (view.zoom <= 1) return { scale, x: 0, y: 0 };
  const centre = player ?? { x: image.width / 2, y: image.height / 2 };
  const clamp = (v: number, span: number, size: number) => (span <= size ? (size - span) / 2 : Math.min(0, Math.max(size - span, v)));
  return {
    scale,
    x: clamp(frame.width / 2 - centre.x * scale + view.pan.x, image.width * scale, frame.width),
    y: clamp(frame.height / 2 - centre.y * scale + view.pan.y, image.height * scale, frame.height),
  };
}

export function MinimapView(props: MinimapViewProps) {
  const { lvl, picture, width } = props;
  const level = lvl.levelData;
  const baseRef = useRef<HTMLCanvasElement>(null);
  const markRef = useRef<HTMLCanvasElement>(null);
  const [view, setView] = useState<View>({ zoom: MINIMAP_INITIAL_ZOOM, pan: { x: 0, y: 0 } });
  const viewRef = useRef(view);
  viewRef.current = view;
  const drag = useRef<{ x: number; y: number } | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const ppt = picture.pixelsPerTile;
  const height = view.zoom <= 1 ? Math.round((width * level.height) / Math.max(1, level.width)) : minimapPanelHeight(level.width, level.height);
  const frame = { width, height };
  const image = { width: picture.canvas.width, height: picture.canvas.height };
  const toImage = (wx: number, wy: number) => ({ x: (wx / 16) * ppt, y: (wy / 16) * ppt });

  useEffect(() => {
    let raf = 0;
    const draw = () => {
      raf = requestAnimationFrame(draw);
      const base = baseRef.current?.getContext("2d");
      const marks = markRef.current?.getContext("2d");
      if (!base || !marks) return;
      const input = propsRef.current.markers();
      const player = input?.player ? toImage(input.player.x, input.player.y) : null;
      const t = layout(viewRef.current, frame, image, player);
      base.setTransform(1, 0, 0, 1, 0, 0);
      base.fillStyle = "#1a1a2a";
      base.fillRect(0, 0, frame.width, frame.height);
      base.imageSmoothingEnabled = t.scale < 1;
      base.setTransform(t.scale, 0, 0, t.scale, t.x, t.y);
      base.drawImage(picture.canvas, 0, 0);
      if (propsRef.current.showLio && lvl.lioEntries) {
        const side = Math.max(3, ppt);
        for (const e of lvl.lioEntries) {
          const colour = LIO_TYPE_COLORS[e.general.type];
          if (colour === undefined) continue;
          const tile = lioTile(e.general.offsetX, e.general.offsetY, level.offsetX, level.offsetY);
          base.fillStyle = "#" + colour.toString(16).padStart(6, "0");
          base.fillRect(tile.x * ppt, tile.y * ppt, side, side);
        }
      }
      marks.setTransform(1, 0, 0, 1, 0, 0);
      marks.clearRect(0, 0, frame.width, frame.height);
      if (!input) return;
      for (const m of minimapMarkers({ ...input, pixelsPerTile: ppt })) {
        const p = toImage(m.x, m.y);
        const sx = t.x + p.x * t.scale;
        const sy = t.y + p.y * t.scale;
        const size = m.size * Math.max(1, t.scale / ppt);
        marks.globalAlpha = m.opacity;
        drawRadarMarker(marks, sx, sy, { ...m, size });
        if (m.outline) {
          marks.strokeStyle = m.outline;
          marks.lineWidth = 1;
          marks.stroke();
        }
      }
      marks.globalAlpha = 1;
    };
    raf = requestAnimationFrame(draw);
    return () => cancelAnimationFrame(raf);
  });

  const cursorOf = (e: React.MouseEvent) => {
    const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  const currentLayout = () => {
    const input = props.markers();
    return layout(viewRef.current, frame, image, input?.player ? toImage(input.player.x, input.player.y) : null);
  };

  useEffect(() => {
    const el = markRef.current;
    if (!el) return;
    // A passive listener could not keep the page from scrolling.
    const onWheel = (e: WheelEvent) => {
      e.preventDefault();
      const box = el.getBoundingClientRect();
      const cursor = { x: e.clientX - box.left, y: e.clientY - box.top };
      const v = viewRef.current;
      const to = wheelZoom(v.zoom, e.deltaY);
      if (to === v.zoom) return;
      const before = currentLayout();
      const fixed = zoomAroundCursor({ x: before.x, y: before.y }, cursor, v.zoom, to);
      const after = layout({ zoom: to, pan: { x: 0, y: 0 } }, frame, image, null);
      const centred = { x: frame.width / 2 - (image.width / 2) * after.scale, y: frame.height / 2 - (image.height / 2) * after.scale };
      const input = propsRef.current.markers();
      const player = input?.player ? toImage(input.player.x, input.player.y) : null;
      const anchor = player ? { x: frame.width / 2 - player.x * after.scale, y: frame.height / 2 - player.y * after.scale } : centred;
      setView({ zoom: to, pan: to <= 1 ? { x: 0, y: 0 } : { x: fixed.x - anchor.x, y: fixed.y - anchor.y } });
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  });

  return (
    <div data-testid="map-minimap" className="flex flex-col gap-1">
      <div className="relative" style={{ width, height }}>
        <canvas ref={baseRef} width={width} height={height} className="absolute inset-0" style={{ imageRendering: "pixelated" }} />
        <canvas
          ref={markRef}
          width={width}
          height={height}
          className="absolute inset-0 cursor-crosshair"
          onContextMenu={(e) => e.preventDefault()}
          onMouseDown={(e) => {
            if (e.button === 2) drag.current = { x: e.clientX, y: e.clientY };
          }}
          onMouseMove={(e) => {
            const d = drag.current;
            if (!d || view.zoom <= 1) return;
            drag.current = { x: e.clientX, y: e.clientY };
            setView((v) => ({ ...v, pan: { x: v.pan.x + e.clientX - d.x, y: v.pan.y + e.clientY - d.y } }));
          }}
          onMouseUp={() => void (drag.current = null)}
          onMouseLeave={() => void (drag.current = null)}
          onDoubleClick={() => setView({ zoom: MINIMAP_INITIAL_ZOOM, pan: { x: 0, y: 0 } })}
          onClick={(e) => {
            if (e.button !== 0 || !props.canWarp()) return;
            const t = currentLayout();
            const c = cursorOf(e);
            const tileX = Math.floor((c.x - t.x) / t.scale / ppt);
            const tileY = Math.floor((c.y - t.y) / t.scale / ppt);
            if (tileX < 0 || tileY < 0 || tileX >= level.width || tileY >= level.height) return;
            props.onWarp(tileX * 16, tileY * 16);
          }}
        />
      </div>
      <div className="text-[10px] text-gray-400">{minimapCaption(view.zoom)}</div>
    </div>
  );
}
