// The sheet canvas: the 2048 × 2048 tile sheet with each map's radar picture at its place, the
// selected map's trim handles, eraser zones with the objects under them, and overlaps in red.
// Dragging a map moves it, an edge or corner trims it, Alt-drag draws an eraser zone, empty
// space pans and the wheel zooms.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { CANVAS } from "../../megamap/megamapTables";
import type { Piece } from "../../megamap/megamapTypes";
import { pieceHeight, pieceWidth } from "./composerRules";
import type { ComposerState, MapMeta } from "./composerStore";
import type { StoreApi } from "zustand/vanilla";

const HANDLE_PX = 6;
const SIZE = 640;

type Drag =
  | { kind: "move"; id: string; start: { x: number; y: number }; at: { x: number; y: number } }
  | { kind: "trim"; id: string; edges: { l: boolean; r: boolean; t: boolean; b: boolean }; start: { x: number; y: number }; piece: Piece }
  | { kind: "pan"; start: { x: number; y: number }; pan: { x: number; y: number } }
  | { kind: "zone"; id: string; from: { x: number; y: number }; to: { x: number; y: number } };

const pictures = new WeakMap<Uint32Array, HTMLCanvasElement>();

function radarPicture(meta: MapMeta): HTMLCanvasElement | null {
  if (!meta.radar) return null;
  const known = pictures.get(meta.radar.colors);
  if (known) return known;
  const { width, height, colors } = meta.radar;
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const image = new ImageData(width, height);
  for (let i = 0; i < colors.length; i++) {
    const c = colors[i];
    image.data[i * 4] = (c >>> 16) & 255;
    image.data[i * 4 + 1] = (c >>> 8) & 255;
    image.data[i * 4 + 2] = c & 255;
    image.data[i * 4 + 3] = c === 0 ? 60 : 255;
  }
  canvas.getContext("2d")?.putImageData(image, 0, 0);
  pictures.set(colors, canvas);
  return canvas;
}

export function SheetCanvas({ store }: { store: StoreApi<ComposerState> }) {
  const s = useStore(store, (state) => state);
  const ref = useRef<HTMLCanvasElement>(null);
  const fit = SIZE / CANVAS;
  const [view, setView] = useState({ zoom: fit, pan: { x: 0, y: 0 } });
  const drag = useRef<Drag | null>(null);
  const [, redraw] = useState(0);

  const toTile = (e: { clientX: number; clientY: number }) => {
    const box = ref.current!.getBoundingClientRect();
    return { x: (e.clientX - box.left - view.pan.x) / view.zoom, y: (e.clientY - box.top - view.pan.y) / view.zoom };
  };
  const pieceAt = (t: { x: number; y: number }) =>
    [...s.pieces].reverse().find((p) => t.x >= p.at.x && t.y >= p.at.y && t.x < p.at.x + pieceWidth(p) && t.y < p.at.y + pieceHeight(p));

  useEffect(() => {
    const ctx = ref.current?.getContext("2d");
    if (!ctx) return;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = "#05050a";
    ctx.fillRect(0, 0, SIZE, SIZE);
    ctx.setTransform(view.zoom, 0, 0, view.zoom, view.pan.x, view.pan.y);
    ctx.strokeStyle = "#333";
    ctx.lineWidth = 1 / view.zoom;
    ctx.strokeRect(0, 0, CANVAS, CANVAS);
    for (const p of s.pieces) {
      const meta = s.mapMeta[p.source.toLowerCase()];
      const picture = meta ? radarPicture(meta) : null;
      const w = pieceWidth(p);
      const h = pieceHeight(p);
      if (picture) ctx.drawImage(picture, p.rect.x0, p.rect.y0, w, h, p.at.x, p.at.y, w, h);
      else {
        ctx.fillStyle = "#234";
        ctx.fillRect(p.at.x, p.at.y, w, h);
      }
      ctx.strokeStyle = p.id === s.selectedPieceId ? "#00ffff" : "#ff00ff";
      ctx.lineWidth = (p.id === s.selectedPieceId ? 2 : 1) / view.zoom;
      ctx.strokeRect(p.at.x, p.at.y, w, h);
      for (const [i, z] of (p.exclude ?? []).entries()) {
        const selected = s.selectedZone?.pieceId === p.id && s.selectedZone.index === i;
        ctx.fillStyle = z.blank ? "rgba(0,0,0,0.7)" : "rgba(255,80,80,0.25)";
        ctx.fillRect(p.at.x + z.x0 - p.rect.x0, p.at.y + z.y0 - p.rect.y0, z.x1 - z.x0 + 1, z.y1 - z.y0 + 1);
        ctx.strokeStyle = selected ? "#ffff00" : "#ff5050";
        ctx.strokeRect(p.at.x + z.x0 - p.rect.x0, p.at.y + z.y0 - p.rect.y0, z.x1 - z.x0 + 1, z.y1 - z.y0 + 1);
        const points = meta?.points;
        if (!points) continue;
        ctx.fillStyle = "#ff2020";
        for (let k = 0; k < points.length; k += 2) {
          const tx = Math.floor(points[k] / 16);
          const ty = Math.floor(points[k + 1] / 16);
          if (tx >= z.x0 && tx <= z.x1 && ty >= z.y0 && ty <= z.y1) ctx.fillRect(p.at.x + tx - p.rect.x0, p.at.y + ty - p.rect.y0, 2, 2);
        }
      }
    }
    ctx.fillStyle = "rgba(255,0,0,0.45)";
    for (const o of s.overlaps) ctx.fillRect(o.rect.x0, o.rect.y0, o.rect.x1 - o.rect.x0 + 1, o.rect.y1 - o.rect.y0 + 1);
    const d = drag.current;
    if (d?.kind === "zone") {
      ctx.strokeStyle = "#ffff00";
      ctx.strokeRect(Math.min(d.from.x, d.to.x), Math.min(d.from.y, d.to.y), Math.abs(d.to.x - d.from.x), Math.abs(d.to.y - d.from.y));
    }
  });

  const onDown = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const t = toTile(e);
    const selected = s.pieces.find((p) => p.id === s.selectedPieceId);
    if (selected && !e.altKey) {
      const near = (a: number, b: number) => Math.abs(a - b) * view.zoom <= HANDLE_PX;
      const x1 = selected.at.x + pieceWidth(selected);
      const y1 = selected.at.y + pieceHeight(selected);
      const within = t.x >= selected.at.x - HANDLE_PX / view.zoom && t.x <= x1 + HANDLE_PX / view.zoom && t.y >= selected.at.y - HANDLE_PX / view.zoom && t.y <= y1 + HANDLE_PX / view.zoom;
      const edges = { l: near(t.x, selected.at.x), r: near(t.x, x1), t: near(t.y, selected.at.y), b: near(t.y, y1) };
      if (within && (edges.l || edges.r || edges.t || edges.b)) {
        drag.current = { kind: "trim", id: selected.id, edges, start: t, piece: selected };
        return;
      }
    }
    const hit = pieceAt(t);
    if (hit && e.altKey) {
      drag.current = { kind: "zone", id: hit.id, from: t, to: t };
    } else if (hit) {
      store.getState().selectPiece(hit.id);
      const mx = Math.floor(t.x) - hit.at.x + hit.rect.x0;
      const my = Math.floor(t.y) - hit.at.y + hit.rect.y0;
      const zone = (hit.exclude ?? []).findIndex((z) => mx >= z.x0 && mx <= z.x1 && my >= z.y0 && my <= z.y1);
      if (zone >= 0) {
        store.setState({ selectedZone: { pieceId: hit.id, index: zone } });
        return;
      }
      drag.current = { kind: "move", id: hit.id, start: t, at: hit.at };
    } else {
      store.getState().selectPiece(null);
      drag.current = { kind: "pan", start: { x: e.clientX, y: e.clientY }, pan: view.pan };
    }
    e.currentTarget.setPointerCapture?.(e.pointerId);
  };

  const onMove = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const d = drag.current;
    if (!d) return;
    const t = toTile(e);
    if (d.kind === "move") {
      const at = { x: Math.round(d.at.x + t.x - d.start.x), y: Math.round(d.at.y + t.y - d.start.y) };
      store.getState().movePiece(d.id, at);
    } else if (d.kind === "pan") {
      setView((v) => ({ ...v, pan: { x: d.pan.x + e.clientX - d.start.x, y: d.pan.y + e.clientY - d.start.y } }));
    } else if (d.kind === "zone") {
      d.to = t;
      redraw((n) => n + 1);
    }
  };

  const onUp = (e: React.PointerEvent<HTMLCanvasElement>) => {
    const d = drag.current;
    drag.current = null;
    if (!d) return;
    const t = toTile(e);
    if (d.kind === "move") store.getState().releasePiece(d.id);
    else if (d.kind === "trim") {
      const dx = Math.round(t.x - d.start.x);
      const dy = Math.round(t.y - d.start.y);
      const p = d.piece;
      const rect = { ...p.rect };
      const at = { ...p.at };
      const clampSide = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);
      if (d.edges.l) {
        const n = clampSide(dx, -rect.x0, rect.x1 - rect.x0 - 7);
        rect.x0 += n;
        at.x += n;
      }
      if (d.edges.r) rect.x1 = clampSide(rect.x1 + dx, rect.x0 + 7, rect.x1 + 4096);
      if (d.edges.t) {
        const n = clampSide(dy, -rect.y0, rect.y1 - rect.y0 - 7);
        rect.y0 += n;
        at.y += n;
      }
      if (d.edges.b) rect.y1 = clampSide(rect.y1 + dy, rect.y0 + 7, rect.y1 + 4096);
      const meta = s.mapMeta[p.source.toLowerCase()];
      if (meta) {
        rect.x1 = Math.min(rect.x1, meta.width - 1);
        rect.y1 = Math.min(rect.y1, meta.height - 1);
      }
      store.getState().trimPiece(d.id, rect, at);
    } else if (d.kind === "zone") {
      const p = s.pieces.find((q) => q.id === d.id);
      if (!p) return;
      const toMap = (v: { x: number; y: number }) => ({ x: Math.floor(v.x) - p.at.x + p.rect.x0, y: Math.floor(v.y) - p.at.y + p.rect.y0 });
      const a = toMap(d.from);
      const b = toMap(t);
      store.getState().addZone(p.id, { x0: Math.min(a.x, b.x), y0: Math.min(a.y, b.y), x1: Math.max(a.x, b.x), y1: Math.max(a.y, b.y) });
    }
  };

  const onWheel = (e: React.WheelEvent<HTMLCanvasElement>) => {
    const box = ref.current!.getBoundingClientRect();
    const mx = e.clientX - box.left;
    const my = e.clientY - box.top;
    setView((v) => {
      const zoom = Math.min(4, Math.max(0.9 * fit, e.deltaY < 0 ? v.zoom * 1.2 : v.zoom / 1.2));
      return { zoom, pan: { x: mx - ((mx - v.pan.x) * zoom) / v.zoom, y: my - ((my - v.pan.y) * zoom) / v.zoom } };
    });
  };

  return (
    <canvas
      ref={ref}
      width={SIZE}
      height={SIZE}
      className="rounded border border-gray-700"
      data-testid="megamap-sheet"
      onPointerDown={onDown}
      onPointerMove={onMove}
      onPointerUp={onUp}
      onWheel={onWheel}
    />
  );
}
