// A saturation/value square over a hue bar, shared by the banner and uniform editors.
import { useRef } from "react";

export interface Hsv {
  h: number;
  s: number;
  v: number;
}

const clamp01 = (n: number) => Math.max(0, Math.min(1, n));

export function HsvPicker({ hsv, onChange }: { hsv: Hsv; onChange(hsv: Hsv): void }) {
  const dragging = useRef<"square" | "hue" | null>(null);
  const pick = (e: React.PointerEvent<HTMLDivElement>, part: "square" | "hue") => {
    const r = e.currentTarget.getBoundingClientRect();
    const fx = clamp01((e.clientX - r.left) / r.width);
    const fy = clamp01((e.clientY - r.top) / r.height);
    if (part === "square") onChange({ h: hsv.h, s: fx, v: 1 - fy });
    else onChange({ h: fx * 360, s: hsv.s, v: hsv.v });
  };
  const handlers = (part: "square" | "hue") => ({
    onPointerDown: (e: React.PointerEvent<HTMLDivElement>) => {
      dragging.current = part;
      e.currentTarget.setPointerCapture?.(e.pointerId);
      pick(e, part);
    },
    onPointerMove: (e: React.PointerEvent<HTMLDivElement>) => dragging.current === part && pick(e, part),
    onPointerUp: () => (dragging.current = null),
  });
  return (
    <div className="flex flex-col gap-1">
      <div
        data-testid="sv-square"
        className="relative h-28 w-full cursor-crosshair"
        style={{ background: `linear-gradient(to top, #000, transparent), linear-gradient(to right, #fff, hsl(${hsv.h}, 100%, 50%))` }}
        {...handlers("square")}
      >
        <span className="pointer-events-none absolute h-2 w-2 -translate-x-1 -translate-y-1 rounded-full border border-white" style={{ left: `${hsv.s * 100}%`, top: `${(1 - hsv.v) * 100}%` }} />
      </div>
      <div
        data-testid="hue-bar"
        className="relative h-3 w-full cursor-pointer"
        style={{ background: "linear-gradient(to right, #f00, #ff0, #0f0, #0ff, #00f, #f0f, #f00)" }}
        {...handlers("hue")}
      >
        <span className="pointer-events-none absolute top-0 h-3 w-1 -translate-x-0.5 bg-white" style={{ left: `${(hsv.h / 360) * 100}%` }} />
      </div>
    </div>
  );
}
