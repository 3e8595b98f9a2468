// The canvas's menus, drag rectangle, order marker and camera banner, drawn over the world.
import { useSyncExternalStore } from "react";
import { pickupColumns } from "../../game/world/pickupMenu";
import { cameraState } from "./cameraControl";
import { canvasUi, contextAction, objectAction, type CanvasAction, type OpenMenu } from "./canvasMenus";
import type { GameWorld } from "./gameWorld";
import { takeDrop } from "./mapObjectOps";
import { closeMenu } from "./canvasMenus";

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

/** Overlay of the game canvas; `act` reaches the playground. */
export function CanvasMenus({ world, act }: { world: GameWorld; act: CanvasAction }) {
  const ui = useUi(world);
  const banner = cameraState(world).bannerShown;
  const d = ui.drag;
  return (
    <>
      {ui.menu ? <Menu w={world} m={ui.menu} act={act} /> : null}
      {d ? (
        <div className="pointer-events-none absolute z-10 border border-green-400 bg-green-400/10" data-testid="selection-rect"
          style={{ left: Math.min(d.x0, d.x1), top: Math.min(d.y0, d.y1), width: Math.abs(d.x1 - d.x0), height: Math.abs(d.y1 - d.y0) }} />
      ) : null}
      {banner ? (
        <div className="pointer-events-none absolute left-1/2 top-16 z-10 -translate-x-1/2 text-lg font-bold tracking-widest text-yellow-200 drop-shadow"
          data-testid="camera-banner" style={{ opacity: banner.alpha }}>{banner.text}</div>
      ) : null}
    </>
  );
}
