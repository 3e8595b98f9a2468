// The ammo clip gauge: the weapon's rounds as cells or columns, coloured by loaded, empty and
// reloading rounds; it can be dragged to a place of its own (stored), else it sits at the
// bottom right beside the side panels.
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import type { HudData } from "../play/snapshots";
import { usePlaygroundStore } from "../stores/useGameStores";
import { ammoClipLayout, clipCellLooks, type ClipMode } from "./ammoClip";

export function AmmoClipGauge({ hud, spectating }: { hud: HudData | null; spectating: boolean }) {
  const panels = usePlaygroundStore((s) => s.morvaskHud.panels);
  const overlays = usePlaygroundStore((s) => s.debugOverlays);
  const [drag, setDrag] = useState<{ x: number; y: number } | null>(null);
  const reloadEnd = useRef<{ wasReloading: boolean; at: number | null }>({ wasReloading: false, at: null });
  const now = performance.now();
  const reloading = hud?.firePhase === "reloading";
  useEffect(() => {
    if (reloadEnd.current.wasReloading && !reloading) reloadEnd.current.at = performance.now();
    reloadEnd.current.wasReloading = reloading;
  });
  const mode = (overlays.ammoClipMode === "radar" ? "radar" : "sidebar") as ClipMode;
  if (!hud || spectating || !panels.ammoClipVisible || overlays.showAmmoClip === false || overlays.ammoClipMode === "none") return null;
  const layout = ammoClipLayout(hud.capacity, hud.ammo, mode, panels.ammoClipScale || 1);
  if (!layout) return null;
  const looks = clipCellLooks(layout, reloading, hud.reloadProgress, reloadEnd.current.at === null ? null : now - reloadEnd.current.at);
  const place = drag ?? panels.ammoClipPosition;
  const start = (e: ReactPointerEvent) => {
    e.preventDefault();
    const box = (e.currentTarget as HTMLElement).getBoundingClientRect();
    const dx = e.clientX - box.left;
    const dy = e.clientY - box.top;
    let last: { x: number; y: number } | null = null;
    const move = (ev: PointerEvent) => setDrag((last = { x: ev.clientX - dx, y: ev.clientY - dy }));
    const up = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      if (last) usePlaygroundStore.getState().setMorvaskHud({ panels: { ammoClipPosition: last } });
      setDrag(null);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
  };
  return (
    <div
      data-testid="ammo-clip"
      className="pointer-events-auto absolute flex cursor-move items-end"
      style={place ? { left: place.x, top: place.y } : { right: mode === "radar" ? 260 : 250, bottom: 40 }}
      onPointerDown={start}
    >
      {looks.map((look, i) => (
        <div
          key={i}
          style={{ width: layout.cellWidth, height: layout.cellHeight, marginRight: layout.gapEvery && (i + 1) % layout.gapEvery === 0 ? 4 : 1, background: "#331111", opacity: 1, position: "relative" }}
        >
          <div style={{ position: "absolute", left: 0, right: 0, bottom: 0, height: `${look.fill * 100}%`, background: look.colour, opacity: look.alpha }} />
        </div>
      ))}
    </div>
  );
}
