// The arcade on one canvas: as the editor's loading screen (load phase, progress and time, then
// "READY!" and a countdown before handing over) or standalone until the user exits. The game
// steps at 60 Hz whatever the display rate.
import { useEffect, useRef, useState } from "react";
import { mulberry32 } from "../game/random";
import { ARCADE_BOSS_TYPES, STAT_UPGRADES, WEAPON_UPGRADES, type ArcadeBossType } from "./arcade/arcadeRules";
import { LOADING_SCREEN_START, loadingScreenLines, stepLoadingScreen, type LoadingScreen } from "./arcade/arcadeLoading";
import {
  ARCADE_FRAME_MS, type ArcadeInput, type ArcadeState, advanceArcade, applyArcadeCommand, chooseBossRushOpponent, newArcadeState, takeUpgrades,
} from "./arcade/arcadeStep";
import { drawArcade } from "./arcadeDraw";

const FIELD = { width: 960, height: 600 };

export interface ArcadeScreenProps {
  isLoading?: boolean;
  loadingPhase?: string;
  progress?: { current: number; total: number };
  /** Seconds since loading started. */
  elapsedTime?: number;
  onTransitionComplete?(): void;
  standaloneMode?: boolean;
  onExitStandalone?(): void;
}

export function ArcadeScreen(props: ArcadeScreenProps) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const random = useRef(mulberry32(Date.now() >>> 0));
  const game = useRef<ArcadeState>(newArcadeState(FIELD, random.current));
  const keys = useRef(new Set<string>());
  // Keys pressed since the last frame: the abilities that act once per press.
  const pressed = useRef(new Set<string>());
  const takeControl = useRef(false);
  const [phase, setPhase] = useState(game.current.phase);
  const [command, setCommand] = useState<string | null>(null);
  const [paused, setPaused] = useState(false);
  const [lines, setLines] = useState<string[]>([]);
  const live = useRef(props);
  live.current = props;
  const pausedRef = useRef(paused);
  pausedRef.current = paused;

  useEffect(() => {
    let carried = 0;
    let last = performance.now();
    let handle = 0;
    let screen: LoadingScreen = LOADING_SCREEN_START;
    let screenCarry = 0;
    const tick = (now: number) => {
      const p = live.current;
      const held = keys.current;
      const input: ArcadeInput = {
        thrust: held.has("ArrowUp") || held.has("w"),
        brake: held.has("ArrowDown") || held.has("s"),
        left: held.has("ArrowLeft") || held.has("a"),
        right: held.has("ArrowRight") || held.has("d"),
        fire: held.has(" "),
        takeControl: takeControl.current,
        abilities: {
          warpTap: pressed.current.has("w"),
          gravityWell: pressed.current.has("g"),
          mine: pressed.current.has("r"),
          laser: held.has("q"),
          missile: pressed.current.has("e"),
          tractor: held.has("t"),
        },
      };
      takeControl.current = false;
      pressed.current.clear();
      const elapsed = now - last;
      last = now;
      if (!pausedRef.current) carried = advanceArcade(game.current, carried, elapsed, input, random.current);
      if (!p.standaloneMode) {
        screenCarry = Math.min(screenCarry + elapsed, 6 * ARCADE_FRAME_MS);
        while (screenCarry >= ARCADE_FRAME_MS) {
          screenCarry -= ARCADE_FRAME_MS;
          const next = stepLoadingScreen(screen, p.isLoading ?? false);
          screen = next.screen;
          if (next.handOver) p.onTransitionComplete?.();
        }
        const text = loadingScreenLines(screen, p.loadingPhase ?? "", p.progress ?? { current: 0, total: 0 }, p.elapsedTime ?? 0);
        setLines((old) => (old.join("\n") === text.join("\n") ? old : text));
      }
      const ctx = canvasRef.current?.getContext("2d");
      if (ctx) drawArcade(ctx, game.current);
      setPhase(game.current.phase);
      handle = requestAnimationFrame(tick);
    };
    handle = requestAnimationFrame(tick);
    return () => cancelAnimationFrame(handle);
  }, []);

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (command !== null) return;
    takeControl.current = true;
    if (e.key === "Enter") setCommand("");
    else if (e.key === "p" || e.key === "P" || e.key === "Escape") setPaused((p) => !p);
    else {
      const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
      if (!e.repeat) pressed.current.add(key);
      keys.current.add(key);
    }
    e.preventDefault();
    e.stopPropagation();
  };
  const onKeyUp = (e: React.KeyboardEvent) => keys.current.delete(e.key.length === 1 ? e.key.toLowerCase() : e.key);
  const restart = () => {
    game.current = newArcadeState(FIELD, random.current);
    setPhase(game.current.phase);
  };
  const state = game.current;

  return (
    <div className="fixed inset-0 z-[60] flex items-center justify-center bg-black outline-none" tabIndex={0} autoFocus onKeyDown={onKeyDown} onKeyUp={onKeyUp}
      onMouseDown={() => (takeControl.current = true)} data-testid="arcade-screen">
      <canvas ref={canvasRef} width={FIELD.width} height={FIELD.height} />
      {props.standaloneMode ? (
        <button type="button" className="absolute right-4 top-4 rounded bg-gray-700 px-3 py-1 text-white" onClick={() => props.onExitStandalone?.()}>EXIT</button>
      ) : (
        <div className="absolute left-4 top-4 rounded bg-black/70 px-3 py-2 text-sm text-cyan-200" data-testid="arcade-loading">
          {lines.map((line, i) => <div key={i} className={i === 0 ? "font-bold" : ""}>{line}</div>)}
        </div>
      )}
      <div className="absolute bottom-2 right-4 text-xs text-gray-400">Click to {state.autopilot ? "take control" : "enable AI"} · Scroll: zoom</div>
      {paused && <Overlay title="PAUSED" line="Press P or Escape to resume" />}
      {command !== null && (
        <div className="absolute rounded bg-gray-900 p-4 text-white">
          <div>Enter Command</div>
          <input autoFocus className="mt-2 bg-gray-800 px-2" value={command} onChange={(e) => setCommand(e.target.value)}
            onKeyDown={(e) => {
              e.stopPropagation();
              if (e.key === "Enter") applyArcadeCommand(game.current, command, random.current);
              if (e.key === "Enter" || e.key === "Escape") setCommand(null);
            }} />
          <div className="text-xs text-gray-400">Press Enter to submit, Esc to cancel</div>
        </div>
      )}
      {(phase === "upgradeChoice" || phase === "bossBonus") && <UpgradeChoice state={state} onTake={(chosen) => takeUpgrades(game.current, chosen)} />}
      {phase === "bossRushSelect" && (
        <div className="absolute flex gap-2 rounded bg-gray-900 p-4 text-white">
          <span>Select Your Opponent</span>
          {ARCADE_BOSS_TYPES.filter((t) => !state.bossRush.defeated.includes(t)).map((t: ArcadeBossType) => (
            <button key={t} type="button" className="rounded bg-gray-700 px-2" onClick={() => chooseBossRushOpponent(game.current, t)}>{t.toUpperCase()}</button>
          ))}
        </div>
      )}
      {phase === "bossRushComplete" && <Overlay title="BOSS RUSH COMPLETE!" line="All bosses defeated!" />}
      {phase === "gameOver" && (
        <div className="absolute rounded bg-gray-900 p-6 text-center text-white">
          <div className="text-2xl">GAME OVER</div>
          <div>Final Score: {state.score}</div>
          <div>Asteroids Destroyed: {state.asteroidsDestroyed}</div>
          <div>Shots Fired: {state.shotsFired}</div>
          <div>Accuracy: {state.shotsFired ? Math.round((100 * state.hits) / state.shotsFired) : 0}%</div>
          <button type="button" className="mt-3 rounded bg-blue-600 px-3 py-1" onClick={restart}>🚀 PLAY AGAIN</button>
        </div>
      )}
    </div>
  );
}

function Overlay({ title, line }: { title: string; line: string }) {
  return (
    <div className="absolute rounded bg-gray-900 p-6 text-center text-white">
      <div className="text-2xl">{title}</div>
      <div>{line}</div>
    </div>
  );
}

type UpgradeInfo = (typeof STAT_UPGRADES)[number];

function UpgradeChoice({ state, onTake }: { state: ArcadeState; onTake: (chosen: UpgradeInfo[]) => void }) {
  const bonus = state.phase === "bossBonus";
  const [stat, setStat] = useState<UpgradeInfo | null>(null);
  const [weapon, setWeapon] = useState<UpgradeInfo | null>(null);
  const pick = (info: UpgradeInfo) => {
    if (!bonus) return onTake([info]);
    const isWeapon = WEAPON_UPGRADES.some((w) => w.type === info.type);
    const nextStat = isWeapon ? stat : info;
    const nextWeapon = isWeapon ? info : weapon;
    setStat(nextStat);
    setWeapon(nextWeapon);
    const statDone = state.upgradeOffer.stat.length === 0 || nextStat !== null;
    const weaponDone = state.upgradeOffer.weapon.length === 0 || nextWeapon !== null;
    if (statDone && weaponDone) onTake([nextStat, nextWeapon].filter((w): w is UpgradeInfo => w !== null));
  };
  return (
    <div className="absolute rounded bg-gray-900 p-4 text-white">
      <div>{bonus ? "Choose one stat AND one weapon upgrade" : "Select an upgrade to continue"}</div>
      <div className="mt-2 flex gap-2">
        {[...state.upgradeOffer.stat, ...state.upgradeOffer.weapon].map((info) => (
          <button key={info.type} type="button" onClick={() => pick(info)} className={`rounded px-2 py-1 ${info === stat || info === weapon ? "bg-blue-600" : "bg-gray-700"}`}>
            <div>{info.name}</div>
            <div className="text-xs text-gray-300">{info.description}</div>
          </button>
        ))}
      </div>
    </div>
  );
}

