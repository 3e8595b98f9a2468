// The bots panel: preset, count, where the player plays, the switches, the warnings, the
// round-format options and the play buttons.
import { useEffect } from "react";
import { BOT_PRESETS, suggestPresetFor } from "../../bots/presets";
import { botSwarmSettings, type TtMode } from "../../bots/swarmSettings";
import { useLocalServerStore } from "../../stores/useLocalServerStore";
import { useSwarmSettings } from "../bot-inspector/useSwarmSettings";
import {
  botSlider,
  capacityWarning,
  effectiveBotCount,
  flagsWarning,
  NO_INSTALL_FOR_OLD_CLIENT,
  presetToSuggest,
  tripleThreatNote,
  usesOsBots,
  windowHostBotCount,
  zoneAddress,
} from "./localServerRules";
import type { BotSwarm } from "./useBotSwarm";

const settings = () => botSwarmSettings().getState();
const TT_MODES: TtMode[] = ["bo3", "bo5", "bo7", "bo9", "random"];

function Switch(props: { label: string; checked: boolean; disabled?: boolean; hint?: string; onChange(on: boolean): void }) {
  return (
    <label className="flex items-center gap-2" title={props.hint}>
      <input type="checkbox" checked={props.checked} disabled={props.disabled} onChange={(e) => props.onChange(e.target.checked)} />
      {props.label}
    </label>
  );
}

function TripleThreatOptions() {
  const s = useSwarmSettings((x) => x);
  const note = tripleThreatNote(s);
  return (
    <div className="flex flex-col gap-1 rounded border border-gray-700 p-2" data-testid="triple-threat-options">
      <div className="flex flex-wrap items-center gap-2">
        {TT_MODES.map((mode) => (
          <label key={mode} className="flex items-center gap-1">
            <input type="radio" name="tt-mode" checked={s.ttMode === mode} onChange={() => settings().setTt({ mode })} />
            {mode === "random" ? "Random" : mode.toUpperCase()}
          </label>
        ))}
        {s.ttMode === "random" && (
          <label className="flex items-center gap-1">
            <input type="range" min={0} max={30} value={s.ttRounds} onChange={(e) => settings().setTt({ rounds: Number(e.target.value) })} />
            {s.ttRounds === 0 ? "∞" : s.ttRounds}
          </label>
        )}
      </div>
      <Switch label="Scramble teams each round" checked={s.ttScramble} onChange={(scramble) => settings().setTt({ scramble })} />
      <Switch label="A bot starts the rounds" checked={s.ttBotHosts} onChange={(botHosts) => settings().setTt({ botHosts })} />
      {s.ttBotHosts && (
        <input
          type="password"
          className="input-neon text-xs"
          placeholder="server password (*auth)"
          aria-label="server password (*auth)"
          value={s.ttAuthPassword}
          onChange={(e) => settings().setTt({ authPassword: e.target.value })}
        />
      )}
      <p className="text-xs text-gray-400">
        {note.classLine} {note.roundsLine}
      </p>
    </div>
  );
}

export function BotsPanel({ swarm }: { swarm: BotSwarm }) {
  const s = useSwarmSettings((x) => x);
  const gameType = useLocalServerStore((x) => x.serverConfig?.game_type ?? "");
  const maxPlayers = useLocalServerStore((x) => x.serverConfig?.max_players);
  const addr = useLocalServerStore((x) => zoneAddress(x.serverConfig));
  const serverPath = useLocalServerStore((x) => x.serverPath);
  const installPath = useLocalServerStore((x) => x.morvaskInstallPath);
  const hostStatus = swarm.host.status;
  // the window host counts as running from its first loading step on, which also locks the switches
  const botsRun = hostStatus !== "idle" || s.osBotsRunning;
  const locked = botsRun;
  const osBots = usesOsBots(swarm.osBotsAvailable, s.osBots);
  const suggestion = suggestPresetFor(gameType);

  useEffect(() => {
    const pick = presetToSuggest(suggestion, s.preset, s.presetChosen, botsRun);
    if (pick) settings().setPreset(pick, false);
  }, [suggestion, s.preset, s.presetChosen, botsRun]);

  const slider = botSlider(s.count, s.preset, osBots);
  const launched = osBots ? effectiveBotCount(s.count, s.preset) : windowHostBotCount(s.count, s.preset);
  const warnings = [
    capacityWarning(s.count, s.preset, maxPlayers, swarm.caps),
    flagsWarning(s.preset, gameType),
    s.client === "legacy" && !installPath ? NO_INSTALL_FOR_OLD_CLIENT : null,
  ].filter((w): w is string => !!w);
  const preset = BOT_PRESETS.find((p) => p.id === s.preset);
  const canPlay = !swarm.busy && !!serverPath;
  const botsOnlyLabel = hostStatus === "loading" ? "Loading zone…" : hostStatus === "starting" ? "Starting…" : "bots only";

  return (
    <section className="card-neon flex flex-col gap-2 p-3 text-sm" data-testid="bots-panel">
      <h3 className="font-semibold text-cyan-300">Bots</h3>
      <label className="flex items-center gap-2">
        <span className="w-16 text-gray-300">Game</span>
        <select className="input-neon flex-1" aria-label="Bot preset" value={s.preset} onChange={(e) => settings().setPreset(e.target.value as typeof s.preset, true)}>
          {BOT_PRESETS.map((p) => (
            <option key={p.id} value={p.id}>
              {p.label}
              {p.id === suggestion ? " ✓" : p.suitedLabel ? ` (${p.suitedLabel})` : ""}
            </option>
          ))}
        </select>
      </label>
      {preset && <p className="text-xs text-gray-400">{preset.blurb}</p>}
      <label className="flex items-center gap-2">
        <span className="w-16 text-gray-300">Bots</span>
        <input
          type="range"
          className="flex-1"
          aria-label="Bot count"
          min={slider.min}
          max={slider.max}
          value={slider.value}
          onChange={(e) => settings().setCount(Number(e.target.value))}
        />
        <span className="w-8 text-right">{slider.value}</span>
      </label>
      <div className="flex items-center gap-3">
        <span className="text-gray-300">play in</span>
        <label className="flex items-center gap-1" title="Join from the Zone Launcher in Tessaril">
          <input type="radio" name="bot-client" checked={s.client === "app"} onChange={() => settings().setClient("app")} />
          this app
        </label>
        <label className="flex items-center gap-1" title="Launch the original Morvask.exe from your install">
          <input type="radio" name="bot-client" checked={s.client === "legacy"} disabled={!installPath} onChange={() => settings().setClient("legacy")} />
          old client
        </label>
      </div>
      <Switch label="Bots narrate in chat" checked={s.sayThoughts} disabled={locked} onChange={(on) => settings().setSayThoughts(on)} />
      {s.preset === "arbiter-chaos" && (
        <Switch
          label="Some bots go private (solo/duo)"
          checked={s.privateTeams}
          disabled={locked}
          hint="~45% of the swarm breaks off into its own solo/duo private team instead of always filling the pub teams. No-ops in a zone that forbids private frequencies."
          onChange={(on) => settings().setPrivateTeams(on)}
        />
      )}
      {swarm.osBotsAvailable && <Switch label="Separate OS processes (recommended)" checked={s.osBots} disabled={locked} onChange={(on) => settings().setOsBots(on)} />}
      <p className="text-xs text-gray-400">
        engine: {osBots ? "OS processes" : "in-app window host"}
        {!swarm.osBotsAvailable && " (dev checkout not detected)"}
      </p>
      {warnings.map((w) => (
        <p key={w} className="text-xs text-yellow-300" data-testid="bots-warning">
          {w}
        </p>
      ))}
      {s.preset === "triple-threat" && <TripleThreatOptions />}
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" className="btn-neon" disabled={!canPlay} onClick={() => swarm.play(s.client === "legacy" && installPath ? "legacy" : "app")}>
          {swarm.busy ?? `▶ Play with ${launched} bots`}
        </button>
        <button
          type="button"
          className="btn-neon text-xs"
          disabled={!canPlay}
          title="Start the server (if needed) and fill the zone with bots — no game client; watch them in the inspector"
          onClick={() => swarm.play("none")}
        >
          {botsOnlyLabel}
        </button>
        <span className="text-xs text-gray-400" data-testid="zone-address">
          {addr}
        </span>
        {botsRun && (
          <button type="button" className="btn-neon-magenta text-xs" disabled={swarm.removing} onClick={swarm.remove}>
            {swarm.removing ? "Removing…" : "Remove bots"}
          </button>
        )}
      </div>
      {swarm.spawnError && <p className="text-xs text-red-400">{swarm.spawnError}</p>}
    </section>
  );
}
