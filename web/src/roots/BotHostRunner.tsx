// The hidden bot-host window's page: it runs the bot host, drives it from window events and
// shows a compact roster with a per-bot detail.
import { useEffect, useState } from "react";
import type { BotHost, BotHostState, BotStatus } from "../bots/botHost";
import { healthColour, hostHeader, runBotHostEvents, teamHue, type WindowEvents } from "../bots/hostRunner";
import { IDLE_STATE } from "../bots/remoteBotHost";
import { botHostOfThisWindow } from "../bots/windowBotHost";
import { emit, listen } from "../ipc/transport";

const CATEGORY_COLOURS: Record<string, string> = { green: "#4ade80", blue: "#60a5fa", yellow: "#facc15", purple: "#c084fc", white: "#f0f0f0" };
const INSPECT_EVERY_MS = 1000;

interface InventoryRow {
  id: number;
  qty: number;
  name: string;
  cat: string;
}

interface BotDetail {
  skill?: string | null;
  vehicleTypeId?: number;
  team?: number;
  persona?: string;
  ghost?: boolean;
  alive?: boolean;
  hp?: number;
  energy?: number;
  cash?: number;
  exp?: number;
  bounty?: number;
  x?: number;
  y?: number;
  armor?: string[];
  inventory?: InventoryRow[];
  build?: { setup?: string; life?: number; primary?: { name: string } | null; arsenal?: { id: number; name: string }[] };
  enemies?: { d: number; hp: number }[];
}

function Detail({ host, alias }: { host: BotHost; alias: string }) {
  const [detail, setDetail] = useState<BotDetail | null>(null);
  const [stale, setStale] = useState(false);
  const [answered, setAnswered] = useState(false);
  useEffect(() => {
    let live = true;
    let shown = false;
    const poll = () =>
      void host.inspect(alias).then((d) => {
        if (!live) return;
        setAnswered(true);
        if (d) {
          shown = true;
          setDetail(d as BotDetail);
          setStale(false);
        } else if (shown) setStale(true);
      });
    poll();
    const timer = setInterval(poll, INSPECT_EVERY_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [host, alias]);
  if (!detail) return <div style={{ opacity: 0.7 }}>{answered ? "no data — bot group gone?" : "fetching…"}</div>;
  const d = detail;
  const inventory = d.inventory ?? [];
  const enemies = d.enemies ?? [];
  return (
    <div style={{ borderTop: "1px solid #223", marginTop: 4, paddingTop: 4 }}>
      <div>
        {d.skill || "no class"} · veh {d.vehicleTypeId} · team {d.team} · {d.persona ?? ""}
        {d.ghost ? " · GHOST" : d.alive === false ? " · dead" : ""}
        {stale ? " (stale)" : ""}
      </div>
      <div>
        hp {d.hp} · energy {d.energy} · cash {d.cash} · exp {d.exp} · bounty {d.bounty} · ({d.x}, {d.y})
      </div>
      <div>
        carrying{" "}
        {inventory.length === 0
          ? "nothing"
          : inventory.map((row) => (
              <span key={row.id} style={{ color: CATEGORY_COLOURS[row.cat] ?? "#f0f0f0", marginRight: 6 }}>
                {row.qty}×{row.name}
              </span>
            ))}
      </div>
      <div>active utils {(d.armor ?? []).join(", ")}</div>
      <div>
        build {d.build?.setup ?? ""} · life {d.build?.life ?? 0} · {d.build?.primary?.name ?? "no primary"}
      </div>
      <div>arsenal: {(d.build?.arsenal ?? []).map((w) => w.name).join(", ")}</div>
      {enemies.length > 0 && (
        <div>
          nearest enemy {Math.round(enemies[0].d)}px ({enemies[0].hp}hp) · {enemies.length} in sight
        </div>
      )}
    </div>
  );
}

function BotRow({ bot, onClick }: { bot: BotStatus; onClick: () => void }) {
  const marks = `${bot.ghost ? " (ghost)" : ""}${!bot.alive && !bot.ghost ? " (dead)" : ""}${bot.defaultVehicle ? " ⚠ no class" : ""}`;
  return (
    <div onClick={onClick} style={{ cursor: "pointer", display: "flex", gap: 8 }}>
      <span style={{ color: `hsl(${teamHue(bot.team)}, 70%, 55%)` }}>●</span>
      <span>
        {bot.alias}
        {marks}
      </span>
      <span>{bot.skill || "—"}</span>
      <span style={{ color: healthColour(bot.hp) }}>{bot.hp}hp</span>
    </div>
  );
}

export function BotHostPage({ host, events }: { host: BotHost; events: WindowEvents }) {
  const [state, setState] = useState<BotHostState>(IDLE_STATE);
  const [open, setOpen] = useState<string | null>(null);
  useEffect(() => host.subscribe(setState), [host]);
  useEffect(() => runBotHostEvents(host, events), [host, events]);
  const openAlias = open && state.bots.some((b) => b.alias === open) ? open : null;
  // A bot that leaves the roster closes its detail for good.
  useEffect(() => {
    if (open && !openAlias) setOpen(null);
  }, [open, openAlias]);
  return (
    <div style={{ fontFamily: "monospace", fontSize: 11, background: "#0a0f14", color: "#f0f0f0", minHeight: "100vh", padding: 6 }}>
      <div>{hostHeader(state)}</div>
      {state.error && <div style={{ color: "#f87171" }}>error: {state.error}</div>}
      {state.bots.map((bot) => (
        <div key={bot.alias}>
          <BotRow bot={bot} onClick={() => setOpen(openAlias === bot.alias ? null : bot.alias)} />
          {openAlias === bot.alias && <Detail host={host} alias={bot.alias} />}
        </div>
      ))}
      <div style={{ opacity: 0.7, marginTop: 4 }}>
        {state.log.slice(-6).map((line, i) => (
          <div key={i}>{line}</div>
        ))}
      </div>
    </div>
  );
}

const windowEvents: WindowEvents = { listen, emit };

export default function BotHostRunner() {
  return <BotHostPage host={botHostOfThisWindow()} events={windowEvents} />;
}
