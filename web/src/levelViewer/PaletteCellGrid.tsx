// The palette's cell grids: sprite cells that draw their thumbnail once a tenth of them is
// visible, and the physics and vision value cells drawn from the overlay sprites.
import { useEffect, useRef, useState } from "react";
import type { ZpkSprite } from "../formats/zpk";
import type { SpriteCell } from "./paletteCells";
import { failureTooltip, frameThumbnail, paletteSprites } from "./paletteSprites";

function drawInto(canvas: HTMLCanvasElement | null, sprite: ZpkSprite, frame: number): string | null {
  const result = frameThumbnail(sprite, frame);
  if ("problem" in result) return result.problem;
  if (!canvas) return null;
  try {
    canvas.width = result.image.width;
    canvas.height = result.image.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return "Render failed";
    ctx.putImageData(new ImageData(result.image.data as Uint8ClampedArray<ArrayBuffer>, result.image.width, result.image.height), 0, 0);
    return null;
  } catch {
    return "Render failed";
  }
}

export function SpriteCellView({
  cell, size, selected, highlighted, onChoose, onMenu, onFrameCount,
}: {
  cell: SpriteCell;
  size: number;
  selected: boolean;
  highlighted: boolean;
  onChoose(cell: SpriteCell, sprite: ZpkSprite | null): void;
  onMenu?(cell: SpriteCell, x: number, y: number): void;
  onFrameCount(cell: SpriteCell, count: number): void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [visible, setVisible] = useState(false);

  useEffect(() => {
    const el = box.current;
    if (!el || typeof IntersectionObserver === "undefined") {
      setVisible(true);
      return;
    }
    const observer = new IntersectionObserver((seen) => {
      if (seen.some((e) => e.isIntersecting)) {
        setVisible(true);
        observer.disconnect();
      }
    }, { threshold: 0.1 });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    if (!visible) return;
    let live = true;
    void paletteSprites.load(cell.bloPath, cell.zpkName).then((result) => {
      if (!live) return;
      if ("error" in result) {
        setProblem(failureTooltip(cell.label, result.error));
        return;
      }
      onFrameCount(cell, result.sprite.frames.length);
      const drawProblem = drawInto(canvas.current, result.sprite, cell.frameIndex);
      if (drawProblem) setProblem(`${cell.label} - ${drawProblem}`);
    });
    return () => {
      live = false;
    };
    // a failed cell is not retried while it lives
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [visible, cell.key]);

  useEffect(() => {
    if (highlighted) box.current?.scrollIntoView?.({ behavior: "smooth", block: "center" });
  }, [highlighted]);

  const choose = async () => {
    let sprite = paletteSprites.peek(cell.bloPath, cell.zpkName);
    if (!sprite) {
      const result = await paletteSprites.load(cell.bloPath, cell.zpkName);
      if ("sprite" in result) sprite = result.sprite;
      else console.warn(cell.bloName.toLowerCase().startsWith("f_") ? "[ZPKPalettePanel] Failed to load floor ZPK on click:" : "[ZPKPalettePanel] Failed to load ZPK on click:", result.error);
    }
    onChoose(cell, sprite);
  };

  return (
    <div
      ref={box}
      data-cell={cell.key}
      title={problem ?? cell.label}
      className={`flex cursor-pointer flex-col items-center overflow-hidden border ${selected ? "border-cyan-400" : "border-gray-700"} ${highlighted ? "ring-2 ring-fuchsia-500" : ""}`}
      style={{ width: size, height: size + 14 }}
      onClick={() => void choose()}
      onContextMenu={(e) => {
        if (!onMenu) return;
        e.preventDefault();
        onMenu(cell, e.clientX, e.clientY);
      }}
    >
      <canvas ref={canvas} className="max-h-full max-w-full" style={{ width: size, height: size, objectFit: "contain", imageRendering: "pixelated" }} />
      <div className="w-full truncate text-center text-[9px] text-gray-300">{cell.label}</div>
    </div>
  );
}

/** One cell per value (frame n of the overlay sprite shows value n). */
export function ValueGrid({
  sprite, count, size, selected, highlighted, label, onChoose, onMenu,
}: {
  sprite: ZpkSprite | null;
  count: number;
  size: number;
  selected: number | null;
  highlighted: number | null;
  label(v: number): string;
  onChoose(v: number): void;
  onMenu?(v: number, x: number, y: number): void;
}) {
  const refs = useRef<(HTMLCanvasElement | null)[]>([]);
  useEffect(() => {
    if (!sprite) return;
    refs.current.forEach((c, v) => c && drawInto(c, sprite, Math.min(v, sprite.frames.length - 1)));
  }, [sprite, count]);
  return (
    <div className="grid gap-1" style={{ gridTemplateColumns: `repeat(8, ${size}px)` }}>
      {Array.from({ length: count }, (_, v) => (
        <div
          key={v}
          title={label(v)}
          className={`relative cursor-pointer border ${selected === v ? "border-cyan-400" : "border-gray-700"} ${highlighted === v ? "ring-2 ring-fuchsia-500" : ""}`}
          style={{ width: size, height: size }}
          onClick={() => onChoose(v)}
          onContextMenu={(e) => {
            if (!onMenu) return;
            e.preventDefault();
            onMenu(v, e.clientX, e.clientY);
          }}
        >
          <canvas ref={(c) => void (refs.current[v] = c)} style={{ width: size, height: size, imageRendering: "pixelated" }} />
          <span className="absolute bottom-0 right-0 text-[9px] text-white">{v}</span>
        </div>
      ))}
    </div>
  );
}
