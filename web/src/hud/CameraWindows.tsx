// The spectator's extra camera windows: every camera slot but the active one floats with its own
// picture, redrawn every animation frame at the device pixel ratio.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import type { CamSlot } from "../stores/playgroundStore";
import { usePlaygroundStore } from "../stores/useGameStores";
import { cameraZoomText, cycleCameraTarget, pictureHeight, RESIZE_EDGES, resizeCamera, wheelZoom, type CameraRect, type ResizeEdge } from "./cameraWindows";
import { CAMERA_HEADER_PX, cameraTargetName, cameraWindowRect } from "./hudLayout";

export interface CameraWindowsProps {
  spectating: boolean;
  bodyName(index: number): string | null;
  livingBodies(): number[];
  /** The slot camera's centre and zoom; null while its target has no place. */
  slotCamera(slot: CamSlot): { x: number; y: number; zoom: number } | null;
  drawPicture(camera: { x: number; y: number; zoom: number }, canvas: HTMLCanvasElement): void;
}

export function CameraWindows(props: CameraWindowsProps) {
  const slots = usePlaygroundStore((s) => s.spectatorCamSlots);
  const active = usePlaygroundStore((s) => s.spectatorActiveCamSlot);
  if (!props.spectating || slots.length <= 1) return null;
  return (
    <>
      {slots.map((slot, i) => (i === active ? null : <CameraWindow key={slot.id} slot={slot} index={i} order={i > active ? i - 1 : i} {...props} />))}
    </>
  );
}

const EDGE_STYLE: Record<ResizeEdge, string> = {
  n: "left-2 right-2 -top-1 h-2 cursor-ns-resize",
  s: "left-2 right-2 -bottom-1 h-2 cursor-ns-resize",
  e: "top-2 bottom-2 -right-1 w-2 cursor-ew-resize",
  w: "top-2 bottom-2 -left-1 w-2 cursor-ew-resize",
  ne: "-right-1 -top-1 h-3 w-3 cursor-nesw-resize",
  nw: "-left-1 -top-1 h-3 w-3 cursor-nwse-resize",
  se: "-bottom-1 -right-1 h-3 w-3 cursor-nwse-resize",
  sw: "-bottom-1 -left-1 h-3 w-3 cursor-nesw-resize",
};

function CameraWindow(props: CameraWindowsProps & { slot: CamSlot; index: number; order: number }) {
  const { slot, index } = props;
  const [rect, setRect] = useState<CameraRect>(() => cameraWindowRect(props.order, window.innerWidth));
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  const store = usePlaygroundStore.getState;

  useEffect(() => {
    let frame = 0;
    const paint = () => {
      frame = requestAnimationFrame(paint);
      const canvas = canvasRef.current;
      const p = propsRef.current;
      if (!canvas) return;
      const dpr = window.devicePixelRatio || 1;
      const w = Math.round(canvas.clientWidth * dpr);
      const h = Math.round(canvas.clientHeight * dpr);
      if (canvas.width !== w || canvas.height !== h) Object.assign(canvas, { width: w, height: h });
      const cam = p.slotCamera(p.slot);
      if (!cam) return;
      try {
        p.drawPicture({ ...cam, zoom: cam.zoom * dpr }, canvas);
      } catch (err) {
        console.error("[HUD] camera picture failed:", err);
      }
    };
    frame = requestAnimationFrame(paint);
    return () => cancelAnimationFrame(frame);
  }, []);

  const drag = (e: ReactPointerEvent, change: (dx: number, dy: number, start: CameraRect) => CameraRect) => {
    e.preventDefault();
    e.stopPropagation();
    const start = { ...rect, x: e.clientX, y: e.clientY };
    const move = (ev: PointerEvent) => setRect(change(ev.clientX - start.x, ev.clientY - start.y, start));
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };

  const target = cameraTargetName(slot.targetIndex, props.bodyName, index + 1);
  const cycle = (step: 1 | -1) => store().setCamSlotTarget(index, cycleCameraTarget(slot.targetIndex, props.livingBodies(), step));
  return (
    <div
      data-testid="camera-window"
      className="pointer-events-auto absolute z-20 border border-cyan-500/60 bg-black text-xs text-gray-100"
      style={{ left: rect.left, top: rect.top, width: rect.width, height: pictureHeight(rect.width) + CAMERA_HEADER_PX }}
      onWheel={(e) => store().setCamSlotZoom(index, wheelZoom(slot.zoom, e.deltaY))}
    >
      <div className="flex cursor-move items-center gap-1 bg-cyan-950/80 px-1" style={{ height: CAMERA_HEADER_PX }} onPointerDown={(e) => drag(e, (dx, dy, s) => ({ ...s, left: s.left + dx, top: s.top + dy }))}>
        <span className="truncate">
          {index + 1} {slot.label} — {target}
        </span>
        <span className="flex-1" />
        <button type="button" onPointerDown={(e) => e.stopPropagation()} onClick={() => cycle(-1)}>
          {"<"}
        </button>
        <button type="button" onPointerDown={(e) => e.stopPropagation()} onClick={() => cycle(1)}>
          {">"}
        </button>
        <span>{cameraZoomText(slot.zoom)}</span>
        <button type="button" className="btn-neon px-1" onPointerDown={(e) => e.stopPropagation()} onClick={() => store().setActiveCamSlot(index)}>
          SWITCH
        </button>
        <button type="button" aria-label="Close" onPointerDown={(e) => e.stopPropagation()} onClick={() => store().removeCamSlot(index)}>
          ×
        </button>
      </div>
      <canvas ref={canvasRef} className="block" style={{ width: rect.width, height: pictureHeight(rect.width) }} />
      {RESIZE_EDGES.map((edge) => (
        <div key={edge} className={`absolute ${EDGE_STYLE[edge]}`} onPointerDown={(e) => drag(e, (dx, dy, s) => resizeCamera(s, edge, dx, dy))} />
      ))}
    </div>
  );
}
