// The offline bots' order bar (while bots are selected) and the "Bot AI Debug (F3)" table
// (Shift+F3). The bar's Move, Attack and A-Move take the next click on the map.
import { useEffect, useRef, useState } from "react";
import { screenToWorld } from "../../game/camera";
import { canvasUi, changed } from "../../play/canvasUi";
import { worldOfHandle, type GameHandle } from "../../play/gameHandle";
import type { GameWorld } from "../../play/gameWorld";

const REFRESH_MS = 250;
type Pending = "move" | "attack" | "amove" | null;

export interface BotDebugRow {
  name: string;
  role: string;
  state: string;
  order: string;
  navGoal: string;
}

/** The brain's state: an objective order's goal, else the intent it acts on. */
function stateLabel(orderType: string | undefined, intent: { action?: string } | null | undefined): string {
  if (orderType && /carry|return/i.test(orderType) && /flag/i.test(orderType)) return "carrying flag";
  if (orderType && /flag/i.test(orderType)) return "seeking flag";
  if (orderType && /portal/i.test(orderType)) return "seeking portal";
  return intent?.action ?? "idle";
}

/** One row per bot of the debug table, from the bot's brain and its first order. */
export function botDebugRows(game: GameHandle): BotDebugRow[] {
  const rows: BotDebugRow[] = [];
  for (let i = 0; i < game.getDummyCount(); i++) {
    const info = game.getBotDebugInfo(i);
    if (!info) continue;
    const order = info.orders[0] as { type?: string; targetX?: number; targetY?: number } | undefined;
    rows.push({
      name: info.name,
      role: String(info.role ?? ""),
      state: stateLabel(order?.type, info.intent),
      order: order?.type ?? "-",
      navGoal: order && Number.isFinite(order.targetX) ? `${Math.round(order.targetX! / 16)},${Math.round(order.targetY! / 16)}` : "-",
    });
  }
  return rows;
}

function mapPoint(w: GameWorld, e: MouseEvent): { x: number; y: number } | null {
  const canvas = document.querySelector('[data-testid="playground-game"] canvas');
  if (!canvas || (e.target as HTMLElement).closest("[data-ui-panel]")) return null;
  const r = canvas.getBoundingClientRect();
  if (e.clientX < r.left || e.clientY < r.top || e.clientX > r.right || e.clientY > r.bottom) return null;
  return screenToWorld(e.clientX - r.left, e.clientY - r.top, w.camera, r.width, r.height);
}

export function PlaygroundBotPanels({ game, connected }: { game(): GameHandle | null; connected: boolean }) {
  const [debugOpen, setDebugOpen] = useState(false);
  const [, refresh] = useState(0);
  const [pending, setPending] = useState<Pending>(null);
  const [barAt, setBarAt] = useState<{ x: number; y: number } | null>(null);
  const drag = useRef<{ dx: number; dy: number } | null>(null);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.code !== "F3" || !e.shiftKey || e.target instanceof HTMLInputElement) return;
      e.preventDefault();
      setDebugOpen((v) => !v);
    };
    window.addEventListener("keydown", onKey);
    const timer = setInterval(() => refresh((n) => n + 1), REFRESH_MS);
    return () => {
      window.removeEventListener("keydown", onKey);
      clearInterval(timer);
    };
  }, []);

  const g = game();
  const w = g ? worldOfHandle(g) : undefined;
  const selected = w ? [...canvasUi(w).selected] : [];

  // The next click on the map completes a Move, Attack or A-Move.
  useEffect(() => {
    if (!pending || !w || !g) return;
    const onDown = (e: MouseEvent) => {
      const at = mapPoint(w, e);
      if (!at || e.button !== 0) return;
      e.stopPropagation();
      e.preventDefault();
      const bots = [...canvasUi(w).selected];
      if (pending === "attack") {
        let best = -1;
        let bestDist = Infinity;
        w.dummies.list.forEach((d, i) => {
          const dist = Math.hypot(d.body.x - at.x, d.body.y - at.y);
          if (d.alive && !bots.includes(i) && dist < bestDist) [best, bestDist] = [i, dist];
        });
        if (best >= 0) bots.forEach((i) => g.issueDummyAttackOrder(i, best));
      } else bots.forEach((i) => (pending === "move" ? g.issueDummyMoveOrder(i, at.x, at.y) : g.issueDummyAttackMoveOrder(i, at.x, at.y)));
      setPending(null);
    };
    window.addEventListener("mousedown", onDown, true);
    return () => window.removeEventListener("mousedown", onDown, true);
  }, [pending, w, g]);

  const select = (side: "player" | "enemy" | null) => {
    if (!w) return;
    canvasUi(w).selected = new Set(side ? w.dummies.list.flatMap((d, i) => (d.team === side && d.alive ? [i] : [])) : []);
    changed(w);
    setPending(null);
    refresh((n) => n + 1);
  };
  const btn = (label: string, onClick: () => void, active = false) => (
    <button key={label} type="button" className={`rounded border px-1.5 ${active ? "border-cyan-400 text-cyan-300" : "border-gray-600 hover:bg-gray-800"}`} onClick={onClick}>
      {label}
    </button>
  );

  return (
    <>
      {!connected && g && selected.length > 0 && (
        <div
          data-ui-panel
          data-testid="bot-order-bar"
          className="absolute z-30 flex cursor-move select-none items-center gap-1 rounded bg-black/80 p-1 text-xs text-gray-100"
          style={barAt ? { left: barAt.x, top: barAt.y } : { left: "50%", bottom: 90, transform: "translateX(-50%)" }}
          onDoubleClick={() => setBarAt(null)}
          onPointerDown={(e) => {
            if ((e.target as HTMLElement).closest("button")) return;
            const r = e.currentTarget.getBoundingClientRect();
            drag.current = { dx: e.clientX - r.left, dy: e.clientY - r.top };
            e.currentTarget.setPointerCapture?.(e.pointerId);
          }}
          onPointerMove={(e) => drag.current && setBarAt({ x: e.clientX - drag.current.dx, y: e.clientY - drag.current.dy })}
          onPointerUp={() => void (drag.current = null)}
        >
          <span className="px-1 text-gray-400">{selected.length} selected</span>
          {btn("Move", () => setPending("move"), pending === "move")}
          {btn("Attack", () => setPending("attack"), pending === "attack")}
          {btn("A-Move", () => setPending("amove"), pending === "amove")}
          {btn("Hold", () => selected.forEach((i) => g.issueDummyHoldOrder(i)))}
          {btn("Stop", () => selected.forEach((i) => g.clearDummyOrders(i)))}
          {btn("All Ally", () => select("player"))}
          {btn("All Enemy", () => select("enemy"))}
          {btn("Deselect", () => select(null))}
          {btn("ESC", () => (pending ? setPending(null) : select(null)))}
        </div>
      )}
      {debugOpen && g && (
        <div data-ui-panel data-testid="bot-ai-debug" className="absolute left-2 top-72 z-30 rounded bg-black/85 p-2 text-[11px] text-gray-100">
          <div className="mb-1 font-bold text-cyan-300">Bot AI Debug (F3)</div>
          <table>
            <thead className="text-gray-400">
              <tr>{["Name", "Role", "State", "Order", "Nav Goal"].map((h) => <th key={h} className="pr-3 text-left font-normal">{h}</th>)}</tr>
            </thead>
            <tbody>
              {botDebugRows(g).map((r, i) => (
                <tr key={i}>
                  <td className="pr-3">{r.name}</td>
                  <td className="pr-3">{r.role}</td>
                  <td className="pr-3">{r.state}</td>
                  <td className="pr-3">{r.order}</td>
                  <td>{r.navGoal}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </>
  );
}
