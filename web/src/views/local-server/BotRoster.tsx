// The roster of the running bots: the seated count, the inspector link, a tile per bot of the
// window host (or the process bots' chips) and the host's log.
import { useEffect, useRef } from "react";
import { openBotHostWindow } from "../../bots/windowBotHost";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { BotRosterChips } from "../bot-inspector/BotRosterChips";
import { useSwarmSettings } from "../bot-inspector/useSwarmSettings";
import { botTile, seatedCount, type BotTileState } from "./localServerRules";
import type { BotSwarm } from "./useBotSwarm";

const TILE_COLOURS: Record<BotTileState, string> = {
  connecting: "border-gray-500 text-gray-400",
  "no-class": "border-orange-400 text-orange-300",
  ghost: "border-fuchsia-400 text-fuchsia-300",
  alive: "border-green-400 text-green-300",
  dead: "border-gray-600 text-gray-500",
};

export function BotRoster({ swarm }: { swarm: BotSwarm }) {
  const { host } = swarm;
  const serverStatus = useLocalServerStore((s) => s.serverStatus);
  const serverPath = useLocalServerStore((s) => s.serverPath);
  const osBotsRunning = useSwarmSettings((s) => s.osBotsRunning);
  const logBox = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (logBox.current) logBox.current.scrollTop = logBox.current.scrollHeight;
  }, [host.log]);
  const seated = seatedCount(host.bots, host.requested);
  const serverRuns = serverStatus === "running";

  return (
    <section className="card-neon flex flex-col gap-2 p-3 text-sm" data-testid="bot-roster-panel">
      <div className="flex items-center gap-3">
        <h3 className="font-semibold text-cyan-300">Roster</h3>
        <span className={seated.full ? "text-green-400" : "text-yellow-300"} data-testid="roster-seated">
          {seated.text}
        </span>
        <button type="button" className="text-xs text-cyan-300 underline" onClick={() => void openBotHostWindow()}>
          inspector ↗
        </button>
      </div>
      {host.error && <p className="text-red-400">{host.error}</p>}
      {host.bots.length > 0 && !serverRuns && (
        <p className="text-yellow-300">
          The server isn't running any more — these bots have most likely dropped.{" "}
          <button type="button" className="underline" onClick={swarm.remove}>
            Remove them
          </button>
        </p>
      )}
      {osBotsRunning && host.bots.length === 0 ? (
        <BotRosterChips serverDir={serverPath || null} />
      ) : host.bots.length === 0 ? (
        <p className="text-gray-400">
          {serverRuns
            ? 'No bots yet — Play (or "bots only") fills the zone. Bots run inside this app: no downloads, no accounts.'
            : "Play starts the server and fills the zone with bots; the roster shows up here."}
        </p>
      ) : (
        <div className="grid grid-cols-[repeat(auto-fill,minmax(7rem,1fr))] gap-1">
          {host.bots.map((bot) => {
            const tile = botTile(bot);
            return (
              <div key={bot.alias} className={`rounded border px-2 py-1 ${TILE_COLOURS[tile.state]}`} data-testid="bot-tile" data-state={tile.state}>
                <div className="font-semibold">{bot.alias}</div>
                <div className="text-xs">{tile.text}</div>
              </div>
            );
          })}
        </div>
      )}
      {host.log.length > 0 && (
        <div ref={logBox} className="max-h-40 overflow-auto font-mono text-xs text-gray-400" data-testid="bot-host-log">
          {host.log.map((line, i) => (
            <div key={i}>{line}</div>
          ))}
        </div>
      )}
    </section>
  );
}
