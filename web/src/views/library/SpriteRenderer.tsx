// Canvas player of a parsed sprite: zoom by wheel, playback at the sprite's animation time,
// Space to play or pause, arrows to step.
import { useEffect, useMemo, useRef, useState } from "react";
import { ZPKParser, type ZpkSprite } from "../../formats/zpk";
import { isTextTarget } from "../../lib/typingKey";

const CHECKER = 16;

export interface SpriteRendererProps {
  sprite: ZpkSprite | null;
  /** A solid colour; the checkerboard when absent. */
  background?: string | null;
  initialZoom?: number;
  speed?: number;
  /** Told the index of the frame on show whenever it changes. */
  onFrameChange?: (index: number) => void;
}

export function SpriteRenderer({ sprite, background = null, initialZoom = 2, speed = 1, onFrameChange }: SpriteRendererProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const [zoom, setZoom] = useState(initialZoom);
  const [frameIndex, setFrameIndex] = useState(0);
  const [playing, setPlaying] = useState(true);

  const count = sprite ? Math.min(sprite.frames.length, Math.max(1, sprite.header.rowCount * sprite.header.columnCount)) : 0;

  // Rendered frames are kept until the sprite or the background changes.
  const frames = useMemo(() => {
    if (!sprite) return [] as (ImageBitmap | HTMLCanvasElement | null)[];
    return sprite.frames.map(() => null as HTMLCanvasElement | null);
  }, [sprite, background]);

  useEffect(() => {
    setFrameIndex(0);
    setPlaying(true);
  }, [sprite]);

  useEffect(() => {
    if (!sprite || !playing || count <= 1) return;
    const delay = (sprite.header.animationTime || 100) / Math.max(0.01, speed);
    const timer = setInterval(() => setFrameIndex((i) => (i + 1) % count), delay);
    return () => clearInterval(timer);
  }, [sprite, playing, count, speed]);

  useEffect(() => {
    if (!sprite) return;
    const onKey = (e: KeyboardEvent) => {
      if (isTextTarget(e.target)) return;
      if (e.code === "Space") {
        e.preventDefault();
        setPlaying((p) => !p);
      } else if (e.key === "ArrowLeft") {
        setFrameIndex((i) => (i - 1 + Math.max(1, count)) % Math.max(1, count));
      } else if (e.key === "ArrowRight") {
        setFrameIndex((i) => (i + 1) % Math.max(1, count));
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [sprite, count]);

  const shownIndex = sprite ? Math.max(0, Math.min(frameIndex, count - 1)) : 0;
  useEffect(() => onFrameChange?.(shownIndex), [shownIndex, sprite, onFrameChange]);

  const width = sprite ? sprite.header.width * zoom : 0;
  const height = sprite ? sprite.header.height * zoom : 0;

  useEffect(() => {
    const canvas = canvasRef.current;
    if (!canvas || !sprite) return;
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    if (background) {
      ctx.fillStyle = background;
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    } else {
      for (let y = 0; y < canvas.height; y += CHECKER) {
        for (let x = 0; x < canvas.width; x += CHECKER) {
          ctx.fillStyle = ((x + y) / CHECKER) % 2 === 0 ? "#1a1a1a" : "#2a2a2a";
          ctx.fillRect(x, y, CHECKER, CHECKER);
        }
      }
    }
    const index = Math.min(frameIndex, sprite.frames.length - 1);
    const frame = sprite.frames[index];
    if (!frame || frame.width <= 0 || frame.height <= 0) return;
    let drawn = frames[index] as HTMLCanvasElement | null;
    if (!drawn) {
      const rgba = ZPKParser.renderFrameToImageData(sprite, index, null, true);
      drawn = document.createElement("canvas");
      drawn.width = rgba.width;
      drawn.height = rgba.height;
      drawn.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(rgba.data), rgba.width, rgba.height), 0, 0);
      frames[index] = drawn;
    }
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(drawn, frame.x * zoom, frame.y * zoom, frame.width * zoom, frame.height * zoom);
  }, [sprite, frameIndex, zoom, background, frames, width, height]);

  if (!sprite) return <div className="p-6 text-center text-gray-500">No sprite selected</div>;

  const h = sprite.header;
  const grid = h.rowCount > 1 || h.columnCount > 1;
  const shown = Math.min(frameIndex, count - 1);
  const row = Math.floor(shown / Math.max(1, h.columnCount));
  const column = shown % Math.max(1, h.columnCount);

  return (
    <div className="flex flex-col items-center gap-2" data-testid="sprite-renderer">
      <div
        className="max-h-[420px] max-w-full overflow-auto"
        onWheel={(e) => setZoom((z) => Math.min(8, Math.max(1, z + (e.deltaY < 0 ? 1 : -1))))}
      >
        <canvas ref={canvasRef} width={width} height={height} style={{ imageRendering: "pixelated" }} />
      </div>
      <div className="flex items-center gap-2 text-xs">
        <button type="button" className="btn-neon px-2 py-1" onClick={() => setFrameIndex((i) => (i - 1 + count) % count)}>
          ◀
        </button>
        <button type="button" className="btn-neon px-2 py-1" data-testid="sprite-play" onClick={() => setPlaying((p) => !p)}>
          {playing ? "⏸ Pause" : "▶ Play"}
        </button>
        <button type="button" className="btn-neon px-2 py-1" onClick={() => setFrameIndex((i) => (i + 1) % count)}>
          ▶
        </button>
        <span data-testid="sprite-frame">
          Frame {shown + 1} / {count}
          {grid && ` (R${row}×C${column})`}
        </span>
        <span className="text-gray-500">zoom {zoom}×</span>
      </div>
      <div className="flex flex-wrap justify-center gap-3 text-xs text-gray-400">
        <span>{h.animationTime} ms</span>
        <span>v{sprite.version}</span>
        <span>
          {h.width}×{h.height}
        </span>
        <span>
          {h.rowCount}×{h.columnCount} grid
        </span>
        {h.shadowCount > 0 && <span>{h.shadowCount} shadows</span>}
        {h.lightCount > 0 && <span>{h.lightCount} lights</span>}
        {h.maxSolidIndex < 255 && <span>shadow idx: {h.maxSolidIndex}</span>}
      </div>
    </div>
  );
}

export default SpriteRenderer;
