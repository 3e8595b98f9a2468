// The canvas's menus, drag rectangle, order marker and camera banner, drawn over the world.
import { useEffect, useRef, useState, useSyncExternalStore } from "react";
import { pickupColumns } from "../../game/world/pickupMenu";
import { cameraState } from "../../play/cameraControl";
import { canvasUi, contextAction, objectAction, type CanvasAction, type OpenMenu } from "../../play/canvasMenus";
import type { GameWorld } from "../../play/gameWorld";
import { takeDrop } from "../../play/mapObjectOps";
import { closeMenu } from "../../play/canvasMenus";
import { attachedOf } from "../../play/mapObjectState";

function useUi(w: GameWorld) {
  const ui = canvasUi(w);
  useSyncExternalStore(
    (f) => {
      ui.listeners.add(f);
      return () => ui.listeners.delete(f);
    },
    () => ui.version,
  );
  return ui;
}

const box = "absolute z-20 min-w-40 rounded border border-gray-600 bg-gray-900/95 p-1 text-xs text-gray-100 shadow-lg";
const row = "flex w-full items-center justify-between gap-3 rounded px-2 py-0.5 text-left hover:bg-blue-800";

function Menu({ w, m, act }: { w: GameWorld; m: OpenMenu; act: CanvasAction }) {
  const style = { left: m.sx, top: m.sy };
  if (m.type === "pickup") {
    const s = m.state;
    return (
      <div className={box} style={style} data-ui-panel="" data-testid="pickup-menu" role="menu">
        <div className="mb-1 px-2 font-semibold">{m.title}</div>
        <table>
          <thead>
            <tr>
              <th />
              <th className="px-2 text-left">Item</th>
              {["1 (O)", "10 (T)", "50 (F)", "½ (H)", "All (A)"].map((h) => <th key={h} className="px-1">{h}</th>)}
            </tr>
          </thead>
          <tbody>
            {s.rows.map((r, i) => {
              const cols = pickupColumns(r.quantity);
              return (
                <tr key={r.key} className={i === s.row ? "bg-blue-900" : ""}>
                  <td className="px-1 text-gray-400">{r.key}</td>
                  <td className={`px-2 ${r.unqualified ? "text-gray-500" : ""}`}>{r.name} ×{r.quantity}</td>
                  {["1", "10", "50", "½", "All"].map((label) => {
                    const c = cols.find((x) => x.label === label);
                    return (
                      <td key={label} className="px-1 text-center">
                        {c ? (
                          <button type="button" className={`rounded px-1 ${i === s.row && s.column === label ? "bg-blue-600" : "hover:bg-blue-800"}`}
                            onClick={() => { takeDrop(w, m.dropIds[i], c.amount); closeMenu(w); }}>{c.amount}</button>
                        ) : null}
                      </td>
                    );
                  })}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    );
  }
  if (m.type === "object")
    return (
      <div className={box} style={style} data-ui-panel="" data-testid="object-menu" role="menu">
        <div className="mb-1 px-2 font-semibold">{m.title}</div>
        {m.items.map((i) => (
          <button key={i.action} type="button" role="menuitem" className={row} onClick={() => objectAction(w, m.target, i.action)}>
            <span>{i.label}</span><span className="text-gray-400">{i.key}</span>
          </button>
        ))}
      </div>
    );
  return (
    <div className={box} style={style} data-ui-panel="" data-testid="context-menu" role="menu">
      <div className="mb-1 px-2 font-semibold">{m.title}</div>
      {m.entries.map((e) => (
        <button key={e.action} type="button" role="menuitem" className={row} onClick={() => contextAction(w, m, e.action, act)}>
          <span>{e.label}</span>{e.key ? <span className="text-gray-400">{e.key}</span> : null}
        </button>
      ))}
    </div>
  );
}

const MARKER_MS = 900;

/** Rings on the selected bots and the hovered dummy, and the last order's marker, following the camera each frame. */
function Marks({ w, ui }: { w: GameWorld; ui: ReturnType<typeof canvasUi> }) {
  const box = useRef<HTMLDivElement>(null);
  const [, tick] = useState(0);
  const marker = ui.marker && w.nowMs - ui.marker.at < MARKER_MS ? ui.marker : null;
  const busy = ui.selected.size > 0 || ui.hovered >= 0 || marker !== null;
  useEffect(() => {
    if (!busy) return;
    let id = requestAnimationFrame(function frame() {
      tick((n) => n + 1);
      id = requestAnimationFrame(frame);
    });
    return () => cancelAnimationFrame(id);
  }, [busy]);
  const host = box.current?.parentElement;
  const W = host?.clientWidth ?? 0, H = host?.clientHeight ?? 0;
  const cam = w.camera;
  const at = (x: number, y: number) => ({ left: (x - cam.x) * cam.zoom + W / 2, top: (y - cam.y) * cam.zoom + H / 2 });
  const ring = (key: string, x: number, y: number, color: string, size = 30) => {
    const p = at(x, y);
    const d = size * cam.zoom;
    return <div key={key} className="absolute rounded-full border-2" style={{ left: p.left - d / 2, top: p.top - d / 2, width: d, height: d, borderColor: color }} />;
  };
  const list = w.dummies.list;
  return (
    <div ref={box} className="pointer-events-none absolute inset-0 z-10" data-testid="canvas-marks">
      {[...ui.selected].map((i) => (list[i]?.alive ? ring(`s${i}`, list[i].body.x, list[i].body.y, "#4ade80") : null))}
      {ui.hovered >= 0 && list[ui.hovered] ? ring("hover", list[ui.hovered].body.x, list[ui.hovered].body.y, "#facc15", 36) : null}
      {marker ? ring("marker", marker.x, marker.y, marker.kind === "attack" ? "#ef4444" : "#60a5fa", 20 + (18 * (w.nowMs - marker.at)) / MARKER_MS) : null}
    </div>
  );
}

/** Overlay of the game canvas; `act` reaches the playground. */
export function CanvasMenus({ world, act }: { world: GameWorld; act: CanvasAction }) {
  const ui = useUi(world);
  const banner = cameraState(world).bannerShown;
  const objects = attachedOf(world);
  const text = objects?.sys.activeText && objects.textDismissed !== objects.sys.activeText.id ? objects.sys.activeText.text : "";
  const offer = world.config.spectator ? objects?.portalOffer : null;
  const d = ui.drag;
  return (
    <>
      <Marks w={world} ui={ui} />
      {ui.menu ? <Menu w={world} m={ui.menu} act={act} /> : null}
      {d ? (
        <div className="pointer-events-none absolute z-10 border border-green-400 bg-green-400/10" data-testid="selection-rect"
          style={{ left: Math.min(d.x0, d.x1), top: Math.min(d.y0, d.y1), width: Math.abs(d.x1 - d.x0), height: Math.abs(d.y1 - d.y0) }} />
      ) : null}
      {text || offer ? (
        <div className="pointer-events-none absolute left-1/2 top-4 z-10 max-w-[60%] -translate-x-1/2 rounded bg-black/60 px-3 py-1 text-center text-sm text-gray-100" data-testid="map-text">
          {text ? <div>{text}</div> : null}
          {offer ? <div className="text-cyan-200">Portal — press E to follow</div> : null}
        </div>
      ) : null}
      {banner ? (
        <div className="pointer-events-none absolute left-1/2 top-16 z-10 -translate-x-1/2 text-lg font-bold tracking-widest text-yellow-200 drop-shadow"
          data-testid="camera-banner" style={{ opacity: banner.alpha }}>{banner.text}</div>
      ) : null}
    </>
  );
}
