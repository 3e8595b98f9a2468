// The level canvas's minimap panel: the level's content drawn small ("Minimap" from the floor and
// object art, or "Radar" from the level's radar palette), dimmed by a brightness veil, with the
// main view's rectangle; a click moves the view there. Dragged by its title, resized from its
// corner, popped out to the minimap window; where it sits is remembered.
import { useEffect, useMemo, useRef, useState } from "react";
import type { LvlLevel } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import { buildPlaygroundMinimap } from "../hud/playgroundMinimap";
import { generateMinimapInWorker } from "../services/minimapWorker";
import { cropLevel, minimapBounds } from "./minimapBounds";

export const MINIMAP_STATE_KEY = "mapViewer_minimapState";
const DEFAULT_SIZE = { width: 160, height: 100 };
const clampSide = (v: number) => Math.min(600, Math.max(100, Math.round(v)));

interface PanelState {
  position: { x: number; y: number };
  size: { width: number; height: number };
  visible: boolean;
}

function readState(): PanelState {
  try {
    const v = JSON.parse(localStorage.getItem(MINIMAP_STATE_KEY) ?? "null");
    if (v && typeof v === "object") {
      return {
        position: { x: Number(v.position?.x ?? -1), y: Number(v.position?.y ?? -1) },
        size: { width: clampSide(Number(v.size?.width) || DEFAULT_SIZE.width), height: clampSide(Number(v.size?.height) || DEFAULT_SIZE.height) },
        visible: v.visible !== false,
      };
    }
  } catch {
    // unreadable: defaults
  }
  return { position: { x: -1, y: -1 }, size: DEFAULT_SIZE, visible: true };
}

export interface LevelMinimapPanelProps {
  level: LvlLevel;
  floorSprites: ReadonlyMap<number, ZpkSprite>;
  objectSprites: ReadonlyMap<number, ZpkSprite>;
  /** The main view in world pixels. */
  view: { x: number; y: number; width: number; height: number };
  onNavigate(x: number, y: number): void;
  onPopout(): void;
  onClose(): void;
}

type Colouring = "Minimap" | "Radar";

function radarImage(level: LvlLevel): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = level.width;
  c.height = level.height;
  const img = new ImageData(level.width, level.height);
  level.tiles.forEach((t, i) => {
    const colour = t.bitsB ? level.minimapPalette[t.bitsB * 2] ?? 0 : 0;
    img.data.set([(colour >> 16) & 255, (colour >> 8) & 255, colour & 255, t.bitsB ? 255 : 0], i * 4);
  });
  c.getContext("2d")?.putImageData(img, 0, 0);
  return c;
}

export function LevelMinimapPanel(props: LevelMinimapPanelProps) {
  const [state, setState] = useState(readState);
  const [colouring, setColouring] = useState<Colouring>("Minimap");
  const [brightness, setBrightness] = useState(25);
  const [image, setImage] = useState<HTMLCanvasElement | null>(null);
  const [revision, setRevision] = useState(0);
  const canvas = useRef<HTMLCanvasElement>(null);
  const bounds = useMemo(() => minimapBounds(props.level), [props.level, revision]);

  useEffect(() => {
    try {
      localStorage.setItem(MINIMAP_STATE_KEY, JSON.stringify(state));
    } catch (err) {
      console.error("[MapViewer] Failed to store the minimap state:", err);
    }
  }, [state]);

  useEffect(() => {
    if (!bounds) return setImage(null);
    const cut = cropLevel(props.level, bounds);
    if (colouring === "Radar") return setImage(radarImage(cut));
    let live = true;
    void buildPlaygroundMinimap(cut, props.floorSprites, props.objectSprites, generateMinimapInWorker).then((built) => {
      if (!live || !built.image) return;
      const c = document.createElement("canvas");
      c.width = built.width;
      c.height = built.height;
      c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(built.image.pixels), built.width, built.height), 0, 0);
      setImage(c);
    });
    return () => {
      live = false;
    };
  }, [bounds, colouring, props.level, props.floorSprites, props.objectSprites]);

  // letterboxed: the content's world rectangle fitted into the panel
  const box = state.size;
  const world = bounds ? { x: bounds.x0 * 16, y: bounds.y0 * 16, w: (bounds.x1 - bounds.x0 + 1) * 16, h: (bounds.y1 - bounds.y0 + 1) * 16 } : null;
  const scale = world ? Math.min(box.width / world.w, box.height / world.h) : 1;
  const pad = world ? { x: (box.width - world.w * scale) / 2, y: (box.height - world.h * scale) / 2 } : { x: 0, y: 0 };

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    ctx.fillStyle = "#0a0a0f";
    ctx.fillRect(0, 0, box.width, box.height);
    if (!world) return;
    if (image) {
      ctx.imageSmoothingEnabled = true;
      ctx.drawImage(image, pad.x, pad.y, world.w * scale, world.h * scale);
    }
    if (brightness < 100) {
      ctx.fillStyle = `rgba(0,0,0,${1 - brightness / 100})`;
      ctx.fillRect(0, 0, box.width, box.height);
    }
    ctx.strokeStyle = "#00ffff";
    ctx.lineWidth = 2;
    const v = props.view;
    ctx.strokeRect(pad.x + (v.x - world.x) * scale, pad.y + (v.y - world.y) * scale, v.width * scale, v.height * scale);
  });

  const drag = (kind: "move" | "resize") => (e: React.MouseEvent) => {
    e.preventDefault();
    const el = (e.currentTarget as HTMLElement).closest("section")!.getBoundingClientRect();
    const start = { x: e.clientX, y: e.clientY, left: el.left, top: el.top, ...state.size };
    const move = (ev: MouseEvent) => {
      const dx = ev.clientX - start.x;
      const dy = ev.clientY - start.y;
      setState((s) => (kind === "move"
        ? { ...s, position: { x: Math.max(0, start.left + dx), y: Math.max(0, start.top + dy) } }
        : { ...s, size: { width: clampSide(start.width + dx), height: clampSide(start.height + dy) } }));
    };
    const up = () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
  };

  const place: React.CSSProperties = state.position.x < 0 || state.position.y < 0 ? { right: 12, bottom: 12 } : { left: state.position.x, top: state.position.y, position: "fixed" };
  return (
    <section aria-label="Minimap" className="card-neon absolute z-40 bg-gray-950/95 text-xs text-gray-200" style={place}>
      <div className="flex cursor-move items-center gap-1 border-b border-gray-800 px-1" onMouseDown={drag("move")}>
        <span className="flex-1 text-cyan-300">Minimap</span>
        <select className="input-neon text-[10px]" value={colouring} onMouseDown={(e) => e.stopPropagation()} onChange={(e) => setColouring(e.target.value as Colouring)}>
          <option>Minimap</option>
          <option>Radar</option>
        </select>
        <button title="Refresh" onMouseDown={(e) => e.stopPropagation()} onClick={() => setRevision((r) => r + 1)}>↻</button>
        <button title="Pop out" onMouseDown={(e) => e.stopPropagation()} onClick={props.onPopout}>⧉</button>
        <button title="Close" onMouseDown={(e) => e.stopPropagation()} onClick={props.onClose}>×</button>
      </div>
      <canvas
        ref={canvas}
        width={box.width}
        height={box.height}
        className="block cursor-crosshair"
        onClick={(e) => {
          if (!world) return;
          const r = e.currentTarget.getBoundingClientRect();
          props.onNavigate(world.x + (e.clientX - r.left - pad.x) / scale, world.y + (e.clientY - r.top - pad.y) / scale);
        }}
      />
      <label className="flex items-center gap-1 px-1" title="Brightness">
        ☀<input type="range" min={0} max={100} value={brightness} onChange={(e) => setBrightness(Number(e.target.value))} className="flex-1" />{brightness}%
      </label>
      <div className="absolute bottom-0 right-0 h-3 w-3 cursor-nwse-resize" onMouseDown={drag("resize")} />
    </section>
  );
}
