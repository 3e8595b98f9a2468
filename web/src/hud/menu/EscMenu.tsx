// The game menu opened by ESC: a stack of pages in the classic menu's style. ESC goes to the
// page's parent and closes the menu on "main". Built pages: main, charts (score and received
// charts with sorting, ratio column and CSV export), game functions, select arena, create arena.
import { useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { useStore } from "zustand";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { buttonArtUrl, legacyMenuLook, legacySkinStore } from "../legacy/legacyMenuLook";
import { arenaButton, escParentPage, newCreateArenaGuard, pressCreateArena, type MenuPage } from "./escMenu";
import { BannerEditor, type BannerEditorProps } from "../banners/BannerEditor";
import { UniformEditor, type UniformEditorProps } from "../banners/UniformEditor";
import { FeedbackBoard } from "../../account/FeedbackBoard";
import { KeyBindingsEditor } from "../../keys/KeyBindingsEditor";
import { CommandReference, DummyConfigPage, LiveScoreboard, SquadPage } from "./GamePages";
import { FontOptionsPage, GraphicOptionsPage, MiscOptionsPage, SoundOptionsPage } from "./OptionPages";
import type { MenuGameLinks } from "./menuLinks";
import { chartAge, chartCsv, chartFileName, nextSort, ratioCell, ratioHeader, SCORE_CHARTS, serverChartOf, scoreChartTable, scoreEntryOf, sortRows, zoneStatColumns, type Cell, type ScoreChartRecord } from "./charts";

export interface ChartSource {
  scoreCharts: ReadonlyMap<number, { columns: string; entries: ScoreChartRecord[]; receivedAt: number }>;
  displayCharts: ReadonlyMap<string, { title: string; columns: string; rows: string[]; receivedAt: number }>;
}

export interface EscMenuProps {
  page: MenuPage;
  onPage(page: MenuPage | null): void;
  connected: boolean;
  arenas: readonly { arena_name: string; player_count: number }[];
  joinArena(name: string): void;
  requestArenaList(): void;
  charts(): ChartSource;
  requestChart(chartType: number): void;
  download(fileName: string, text: string): void;
  now(): number;
  onResume(): void;
  onQuit(): void;
  onToggleFullscreen(): void;
  /** What the banner editor needs: the ticked player and the send. */
  banners: Pick<BannerEditorProps, "selectedPlayer" | "sendBannerTo">;
  /** What the uniform editor needs: the local uniform settings and the zone's colours. */
  uniforms: Pick<UniformEditorProps, "settings" | "onChange" | "serverColours" | "copyText">;
  game: MenuGameLinks;
  /** Replay recording (F8), saving the last recording and loading a replay file. */
  replays?: { isRecording(): boolean; hasReplay(): boolean; toggleRecording(): void; save(): Promise<void>; load(): Promise<void> };
  /** The item store's entry in the menu, when the store is built. */
  storeEntry?: { label: string; open(): void };
}

const item = "block w-full px-3 py-1 text-left hover:bg-cyan-900/60 disabled:opacity-40";

function ChartTable({ title, columns, rows, download }: { title: string; columns: string[]; rows: Cell[][]; download: EscMenuProps["download"] }) {
  const [sort, setSort] = useState<{ column: number; descending: boolean } | null>(null);
  const [ratio, setRatio] = useState<number | null>(null);
  const [highlight, setHighlight] = useState<{ column: number; value: Cell } | null>(null);
  const sorted = sort ? sortRows(rows, sort.column, sort.descending) : rows;
  const shown = ratio === null ? sorted : sorted.map((r) => r.map((c) => ratioCell(c, r[ratio])));
  return (
    <div data-testid="chart-table" className="overflow-auto">
      {ratio !== null && (
        <button type="button" className="text-amber-300" onClick={() => setRatio(null)}>
          {ratioHeader(columns[ratio])}
        </button>
      )}
      <table className="text-xs">
        <thead>
          <tr>
            {columns.map((c, i) => (
              <th key={c} className="cursor-pointer px-1" onClick={() => setSort(nextSort(sort, i, rows.some((r) => typeof r[i] === "number")))} onContextMenu={(e) => { e.preventDefault(); setRatio(i); }}>
                {c}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {shown.map((r, ri) => (
            <tr key={ri}>
              {r.map((c, ci) => (
                <td key={ci} className={`px-1 ${highlight?.column === ci && highlight.value === c ? "bg-amber-700/50" : ""}`} onClick={() => setHighlight({ column: ci, value: c })}>
                  {c}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <div className="mt-1 text-gray-400">Click headers to sort · click a value to highlight matches</div>
      <button type="button" className="btn-neon mt-1 px-2" onClick={() => download(chartFileName(title), chartCsv(columns, sorted, ratio ?? undefined))}>
        Export to File
      </button>
    </div>
  );
}

const SERVER_CHARTS = [["Player Chart", "playerchart", "player"], ["Lag Chart", "lagchart", "lag"], ["Chat Channels", "chatchart", "chat"], ["Squad Members", "squadchart", "squad"]] as const;
type ServerChart = (typeof SERVER_CHARTS)[number];
type ChartChoice = { kind: "live" } | { kind: "score"; type: number; label: string } | { kind: "server"; chart: ServerChart } | { kind: "received"; title: string };

const splitChartLine = (line: string) => line.split(",").map((c) => c.trim()).map((c): Cell => (/^-?\d+(\.\d+)?$/.test(c) ? Number(c) : c));

function ChartsPage({ charts, requestChart, connected, now, download, game }: Pick<EscMenuProps, "charts" | "requestChart" | "connected" | "now" | "download" | "game">) {
  const [choice, setChoice] = useState<ChartChoice>({ kind: "score", type: 2, label: "Current Game" });
  const [, tick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => tick((v) => v + 1), 400);
    return () => clearInterval(timer);
  }, []);
  // In a network game the current game's chart is asked for at once and every 10 s.
  useEffect(() => {
    if (!connected) return;
    requestChart(2);
    const timer = setInterval(() => requestChart(2), 10000);
    return () => clearInterval(timer);
  }, [connected, requestChart]);
  const source = charts();
  const received = [...source.displayCharts.values()].sort((a, b) => b.receivedAt - a.receivedAt);
  const waiting = (note: string, refresh?: () => void) => (
    <div>
      Requested from server — waiting for data…<div className="text-gray-400">{note}</div>
      {refresh && <button type="button" className="btn-neon mt-1 px-2" onClick={refresh}>Refresh</button>}
    </div>
  );
  const askServer = (c: ServerChart) => game.sendChat(`?${c[1]}`);
  let body: React.ReactNode;
  if (choice.kind === "live") body = <LiveScoreboard game={game} />;
  else if (choice.kind === "server") {
    const shown = received.find((c) => serverChartOf(c.title) === choice.chart[2]);
    if (!shown) body = waiting(`(?${choice.chart[1]} — offline play has no server charts)`, () => askServer(choice.chart));
    else
      body = (
        <>
          <div className="text-gray-400">{chartAge(now() - shown.receivedAt)} <button type="button" className="btn-neon px-2" onClick={() => askServer(choice.chart)}>Refresh</button></div>
          <ChartTable title={shown.title} columns={shown.columns.split(",").map((c) => c.trim())} rows={shown.rows.map(splitChartLine)} download={download} />
        </>
      );
  } else if (choice.kind === "score") {
    const chart = source.scoreCharts.get(choice.type);
    const type = choice.type;
    if (!chart) body = waiting("(lifetime/daily/history charts need the zone's stat database; offline play has no server charts)", connected ? () => requestChart(type) : undefined);
    else {
      const stats = zoneStatColumns(chart.columns);
      const table = scoreChartTable(chart.entries.map((e) => scoreEntryOf(e, stats)));
      body = (
        <>
          <div className="text-gray-400">{chartAge(now() - chart.receivedAt)} {connected && <button type="button" className="btn-neon px-2" onClick={() => requestChart(type)}>Refresh</button>}</div>
          <ChartTable title={choice.label} columns={table.columns} rows={table.rows} download={download} />
        </>
      );
    }
  } else {
    const chart = source.displayCharts.get(choice.title);
    if (!chart) body = <div>Chart no longer available — re-run its ?command.</div>;
    else {
      body = <ChartTable title={chart.title} columns={chart.columns.split(",").map((c) => c.trim())} rows={chart.rows.map(splitChartLine)} download={download} />;
    }
  }
  return (
    <div className="flex gap-3">
      <div className="w-40 shrink-0">
        <button type="button" className={item} onClick={() => setChoice({ kind: "live" })}>Live Scoreboard</button>
        <div className="text-gray-400">Score Charts</div>
        {SCORE_CHARTS.map(([label, type]) => (
          <button key={type} type="button" className={item} onClick={() => { setChoice({ kind: "score", type, label }); if (connected) requestChart(type); }}>
            {label}
          </button>
        ))}
        <div className="mt-2 text-gray-400">Server Charts</div>
        {SERVER_CHARTS.map((c) => (
          <button key={c[1]} type="button" className={item} onClick={() => { setChoice({ kind: "server", chart: c }); askServer(c); }}>
            {c[0]}
          </button>
        ))}
        <div className="mt-2 text-gray-400">Received</div>
        {received.map((c) => (
          <button key={c.title} type="button" className={item} onClick={() => setChoice({ kind: "received", title: c.title })}>
            {c.title}
          </button>
        ))}
      </div>
      <div className="min-w-0 flex-1">{body}</div>
    </div>
  );
}

function CreateArenaPage({ arenas, joinArena, now, onPage }: Pick<EscMenuProps, "arenas" | "joinArena" | "now" | "onPage">) {
  const [name, setName] = useState("");
  const [isPrivate, setPrivate] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const guard = useRef(newCreateArenaGuard());
  const create = () => {
    const out = pressCreateArena(name, isPrivate, arenas.map((a) => a.arena_name), guard.current, now());
    if ("join" in out) {
      joinArena(out.join);
      onPage(null);
    } else setMessage("error" in out ? out.error : out.confirm);
  };
  return (
    <div className="flex flex-col gap-2">
      <input className="input-neon" maxLength={15} placeholder="e.g. Duel Night" value={name} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.key === "Enter" && create()} />
      <div className="flex gap-2">
        <button type="button" className={isPrivate ? "" : "btn-neon px-2"} onClick={() => setPrivate(false)}>Public</button>
        <button type="button" className={isPrivate ? "btn-neon px-2" : ""} onClick={() => setPrivate(true)}>Private (#)</button>
      </div>
      <div className="text-gray-400">
        {isPrivate
          ? "Private arenas are hidden from the arena list (moderators still see them) — share the exact name, # included, with the people you want in."
          : "Public arenas appear in everyone’s arena list."}
      </div>
      {message && <div data-testid="create-arena-message" className="text-amber-300">{message}</div>}
      <button type="button" className="btn-neon px-2" onClick={create}>Create & Join</button>
    </div>
  );
}

function ReplayItems({ replays }: { replays: NonNullable<EscMenuProps["replays"]> }) {
  const [, redraw] = useState(0);
  const recording = replays.isRecording();
  return (
    <>
      <button type="button" className={item} onClick={() => { replays.toggleRecording(); redraw((n) => n + 1); }}>
        {recording ? "■ Stop Recording (F8)" : "● Start Recording (F8)"}
      </button>
      {replays.hasReplay() && <button type="button" className={item} onClick={() => void replays.save()}>Save Replay...</button>}
      <button type="button" className={item} onClick={() => void replays.load()}>Load Replay...</button>
    </>
  );
}

const TITLES: Record<MenuPage, string> = {
  main: "Main Menu", charts: "Charts", "game-functions": "Game Functions", options: "Options", "command-reference": "Command Reference", feedback: "Bug Report / Feedback",
  "graphic-options": "Graphic Options", "font-options": "Display Settings", "sound-options": "Sound Options", "misc-options": "Misc. Options", "keyboard-config": "Keyboard Config",
  "dummy-config": "Dummy AI Config", squad: "Squad", "select-arena": "Select Arena", "create-arena": "Create Arena",
};

/** In the classic screen the menu takes the zone's menu colours and button art. */
function useClassicLook() {
  const legacyUi = usePlaygroundStore((s) => s.debugOverlays.legacyUi === true);
  const loaded = useStore(legacySkinStore, (s) => s.loaded);
  return useMemo(() => {
    if (!legacyUi || !loaded) return null;
    const look = legacyMenuLook(loaded.metrics);
    const url = buttonArtUrl(loaded, look.buttonArt);
    const button: CSSProperties | undefined = url ? { backgroundImage: `url(${url})`, backgroundSize: "100% 100%", imageRendering: "pixelated", color: look.text, marginBottom: 2 } : undefined;
    return { look, button };
  }, [legacyUi, loaded]);
}

export function EscMenu(props: EscMenuProps) {
  const [editor, setEditor] = useState<"banner" | "uniform" | null>(null);
  if (editor === "banner") return <BannerEditor {...props.banners} onClose={() => setEditor(null)} />;
  if (editor === "uniform") return <UniformEditor {...props.uniforms} onClose={() => setEditor(null)} />;
  return <MenuPages {...props} openEditor={setEditor} />;
}

function MenuPages(props: EscMenuProps & { openEditor(editor: "banner" | "uniform"): void }) {
  const { page, onPage } = props;
  const go = (next: MenuPage) => {
    console.log("[ESC Menu] Navigating to:", next);
    onPage(next);
  };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.code !== "Escape") return;
      e.stopPropagation();
      e.preventDefault();
      onPage(escParentPage(page));
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [page, onPage]);
  useEffect(() => {
    if (page === "select-arena" && props.arenas.length === 0) props.requestArenaList();
  }, [page]); // eslint-disable-line react-hooks/exhaustive-deps
  const mainItems = useMemo(
    () => [
      ["Charts...", () => go("charts")],
      ["Game Functions...", () => go("game-functions")],
      ["Options...", () => go("options")],
      ["Command Reference...", () => go("command-reference")],
      ["Bug Report / Feedback...", () => go("feedback")],
      ...(props.storeEntry ? [[props.storeEntry.label, props.storeEntry.open] as const] : []),
      ["Toggle Fullscreen (Alt+Enter)", props.onToggleFullscreen],
      ["Resume Game", props.onResume],
      ["Quit Game", props.onQuit],
    ] as const,
    [props.onResume, props.onQuit, props.onToggleFullscreen, props.storeEntry], // eslint-disable-line react-hooks/exhaustive-deps
  );
  const classic = useClassicLook();
  return (
    <div data-testid="esc-menu" data-look={classic ? "classic" : "modern"} className="absolute inset-0 z-30 flex items-center justify-center bg-black/50 text-sm text-gray-100">
      <div className="max-h-[85%] w-[44rem] max-w-[95%] overflow-auto rounded border border-cyan-500/60 bg-gray-900/95 p-3" style={classic ? { ...classic.look.panel, color: classic.look.text } : undefined}>
        <div className="mb-2 text-center font-bold text-cyan-300" style={classic ? { color: classic.look.title } : undefined}>{TITLES[page]}</div>
        {page === "main" && mainItems.map(([label, act]) => <button key={label} type="button" className={item} style={classic?.button} onClick={act}>{label}</button>)}
        {page === "charts" && <ChartsPage charts={props.charts} requestChart={props.requestChart} connected={props.connected} now={props.now} download={props.download} game={props.game} />}
        {page === "game-functions" && (
          <>
            <button type="button" className={item} disabled>Skills...</button>
            <button type="button" className={item} onClick={() => go("squad")}>Squad...</button>
            <button type="button" className={item} onClick={() => props.openEditor("banner")}>Edit Banner...</button>
            <button type="button" className={item} onClick={() => props.openEditor("uniform")}>Edit Uniform Colors...</button>
            <button type="button" className={item} disabled>Team...</button>
            {props.connected && <button type="button" className={item} onClick={() => go("select-arena")}>Change Arena...</button>}
            {props.connected && <button type="button" className={item} onClick={() => go("create-arena")}>Create Arena...</button>}
            <button type="button" className={item} disabled>Change Zones...</button>
            <button type="button" className={item} disabled>View Map</button>
            <button type="button" className={item} onClick={() => go("dummy-config")}>Dummy AI Config...</button>
            {props.replays && <ReplayItems replays={props.replays} />}
            <button type="button" className={item} onClick={() => go("main")}>-- Go Back --</button>
          </>
        )}
        {page === "options" && (
          <>
            <button type="button" className={item} onClick={() => go("font-options")}>Display Settings...</button>
            <button type="button" className={item} disabled>Message Options...</button>
            <button type="button" className={item} disabled>Resolution...</button>
            <button type="button" className={item} onClick={() => go("graphic-options")}>Graphic Options...</button>
            <button type="button" className={item} onClick={() => go("sound-options")}>Sound Options...</button>
            <button type="button" className={item} onClick={() => go("keyboard-config")}>Keyboard Config...</button>
            <button type="button" className={item} onClick={() => go("misc-options")}>Misc. Options...</button>
            <button type="button" className={item} onClick={() => go("main")}>-- Go Back --</button>
          </>
        )}
        {page === "graphic-options" && <GraphicOptionsPage onToggleFullscreen={props.onToggleFullscreen} />}
        {page === "font-options" && <FontOptionsPage />}
        {page === "sound-options" && <SoundOptionsPage game={props.game} />}
        {page === "misc-options" && <MiscOptionsPage game={props.game} connected={props.connected} />}
        {page === "keyboard-config" && <KeyBindingsEditor onClose={() => onPage("options")} />}
        {page === "feedback" && <FeedbackBoard />}
        {page === "command-reference" && <CommandReference onBack={() => go("main")} />}
        {page === "squad" && <SquadPage game={props.game} />}
        {page === "dummy-config" && <DummyConfigPage game={props.game} />}
        {page === "select-arena" &&
          (props.arenas.length === 0 ? (
            <div>Requesting arena list...</div>
          ) : (
            props.arenas.map((a) => {
              const b = arenaButton(a);
              return (
                <button key={a.arena_name} type="button" className={`${item} ${b.dimmed ? "opacity-50" : ""}`} onClick={() => { props.joinArena(a.arena_name); onPage(null); }}>
                  {b.text}
                </button>
              );
            })
          ))}
        {page === "create-arena" && <CreateArenaPage arenas={props.arenas} joinArena={props.joinArena} now={props.now} onPage={onPage} />}
        <div className="mt-2 text-center text-gray-400">Press ESC to resume</div>
      </div>
    </div>
  );
}
