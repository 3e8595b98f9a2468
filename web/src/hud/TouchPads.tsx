// On touch or coarse-pointer screens: "MOVE" bottom left and "AIM" bottom right.
import { useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { aimPad, knobOffset, movePad, PAD_KNOB_PX, PAD_MARGIN_PX, PAD_RING_PX, PAD_SIZE_PX } from "./touchPads";

export interface TouchPadControls {
  setMoveInput(forward: boolean, backward: boolean, strafeLeft: boolean, strafeRight: boolean): void;
  setAimDir(angle: number): void;
  setFireHeld(held: boolean): void;
}

export const isTouchScreen = () =>
  typeof window !== "undefined" && ("ontouchstart" in window || (typeof window.matchMedia === "function" && window.matchMedia("(pointer: coarse)").matches));

export function TouchPads({ controls }: { controls: () => TouchPadControls | null }) {
  const [move, setMove] = useState<{ x: number; y: number } | null>(null);
  const [aim, setAim] = useState<{ x: number; y: number } | null>(null);
  const aimHeld = useRef(false);

  const track = (side: "move" | "aim") => (e: ReactPointerEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    const cx = box.left + box.width / 2;
    const cy = box.top + box.height / 2;
    const dx = e.clientX - cx;
    const dy = e.clientY - cy;
    const c = controls();
    if (side === "aim") {
      aimHeld.current = true;
      setAim(knobOffset(dx, dy));
      const a = aimPad(dx, dy);
      if (a.aim !== null) c?.setAimDir(a.aim);
      c?.setFireHeld(a.fire);
    } else {
      setMove(knobOffset(dx, dy));
      const m = movePad(dx, dy, aimHeld.current);
      if (m.face !== null) c?.setAimDir(m.face);
      c?.setMoveInput(m.forward, m.backward, m.strafeLeft, m.strafeRight);
    }
  };
  const release = (side: "move" | "aim") => () => {
    const c = controls();
    if (side === "aim") {
      aimHeld.current = false;
      setAim(null);
      c?.setFireHeld(false);
    } else {
      setMove(null);
      c?.setMoveInput(false, false, false, false);
    }
  };
  const pad = (side: "move" | "aim", knob: { x: number; y: number } | null) => (
    <div
      data-testid={`touch-pad-${side}`}
      className="pointer-events-auto absolute touch-none select-none"
      style={{ width: PAD_SIZE_PX, height: PAD_SIZE_PX, bottom: PAD_MARGIN_PX, [side === "move" ? "left" : "right"]: PAD_MARGIN_PX }}
      onPointerDown={(e) => {
        e.currentTarget.setPointerCapture?.(e.pointerId);
        track(side)(e);
      }}
      onPointerMove={(e) => e.buttons && track(side)(e)}
      onPointerUp={release(side)}
      onPointerCancel={release(side)}
    >
      <div className="absolute rounded-full border-2 border-white/30" style={{ width: PAD_RING_PX, height: PAD_RING_PX, left: (PAD_SIZE_PX - PAD_RING_PX) / 2, top: (PAD_SIZE_PX - PAD_RING_PX) / 2 }} />
      <div
        className="absolute rounded-full bg-white/40"
        style={{ width: PAD_KNOB_PX, height: PAD_KNOB_PX, left: (PAD_SIZE_PX - PAD_KNOB_PX) / 2 + (knob?.x ?? 0), top: (PAD_SIZE_PX - PAD_KNOB_PX) / 2 + (knob?.y ?? 0) }}
      />
      <div className="absolute inset-x-0 bottom-1 text-center text-xs text-white/60">{side === "move" ? "MOVE" : "AIM"}</div>
    </div>
  );
  return (
    <>
      {pad("move", move)}
      {pad("aim", aim)}
    </>
  );
}
