// The modern HUD's page elements over the game canvas (the side bar holds the tickers): the kill feed, the
// performance line, weight bar, portal box and status bar, and the death report card. Each part
// has its own error guard. The parts read the canvas's snapshots through the given readers.
import { useEffect, useMemo, useState } from "react";
import type { HudData, HudStatus } from "../play/snapshots";
import type { DamageRecords, DeathReport } from "../stores/damageRecords";
import { useCombatReportStore, usePlaygroundStore } from "../stores/useGameStores";
import { AmmoClipGauge } from "./AmmoClipGauge";
import { HitboxLayerBar } from "./HitboxLayerBar";
import { BattleSummaryCard } from "./BattleSummaryCard";
import { createDeathWatch, NO_BODY_INDEX } from "./deathWatch";
import { DeathReportCard } from "./DeathReportCard";
import { HudGuard } from "./HudGuard";
import { clock12, fpsColour, perfChanged, pingColour, portalBoxText, statusBarText, weightLine, zoomText, type PerfReading } from "./hudPanelRules";
import type { FeedEntry } from "./killFeed";
import { KillFeedPanel } from "./KillFeedPanel";
import { ItemGroupWheel, type ItemGroupWheelProps } from "./ItemGroupWheel";

export interface HudOverlayProps {
  hud(): HudData | null;
  status(): HudStatus | null;
  feed(): readonly FeedEntry[];
  ownName(): string;
  records: DamageRecords;
  showKillFeed: boolean;
  onMenu(): void;
  /** Whether the player only watches: other deaths go to the battle summary. */
  spectating?(): boolean;
  /** A body's index in the world by its name (NO_BODY_INDEX when none). */
  bodyIndex?(name: string): number;
  /** The item-group wheel's links; no wheel without them. */
  groupWheel?: ItemGroupWheelProps;
}

const REFRESH_MS = 100;

export function HudOverlay(props: HudOverlayProps) {
  const [now, setNow] = useState(() => performance.now());
  const [perf, setPerf] = useState<{ reading: PerfReading; at: number } | null>(null);
  const report = useCombatReportStore((s) => (s.playerDeathReportVisible ? (s.playerDeathReport as DeathReport | null) : null));
  const watch = useMemo(
    () =>
      createDeathWatch({
        ownName: props.ownName,
        records: props.records,
        schedule: (fn, ms) => void setTimeout(fn, ms),
        show: (r) => useCombatReportStore.getState().setPlayerDeathReport(r),
        spectating: () => props.spectating?.() ?? false,
        bodyIndex: (name) => props.bodyIndex?.(name) ?? NO_BODY_INDEX,
        addSpectatorReport: (r) => useCombatReportStore.getState().addSpectatorReport(r),
      }),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
  useEffect(() => {
    const timer = setInterval(() => {
      setNow(performance.now());
      useCombatReportStore.getState().checkBattleEnd(performance.now());
    }, REFRESH_MS);
    const off = props.records.subscribe((r) => useCombatReportStore.getState().recordCombatActivity(r.timestamp));
    return () => {
      clearInterval(timer);
      off();
    };
  }, [props.records]);
  const spectating = props.spectating?.() ?? false;
  const summaryVisible = useCombatReportStore((s) => s.battleSummaryVisible);
  const spectatorReports = useCombatReportStore((s) => s.spectatorReports as DeathReport[]);
  // A spectator's reports belong to the time they watched.
  useEffect(() => {
    if (!spectating) useCombatReportStore.getState().clearSpectatorReports();
  }, [spectating]);
  useEffect(() => () => useCombatReportStore.getState().clearSpectatorReports(), []);

  // The right-hand read-outs keep clear of the side bar when it is docked on the right.
  const panels = usePlaygroundStore((st) => st.morvaskHud.panels);
  const rightOffset = panels.dockSide === "left" ? 8 : panels.inventoryWidth + 8;
  const hud = props.hud();
  const status = props.status();
  // A new camera slot watches what the main view follows; its window opens beside the strip.
  const addCamera = () => {
    const pg = usePlaygroundStore.getState();
    pg.addCamSlot(pg.spectatorFollowTarget ?? null, `Camera ${pg.spectatorCamSlots.length + (pg.spectatorCamSlots.length === 0 ? 2 : 1)}`);
  };
  const feed = props.feed();
  watch(feed);
  // Feed times are page clock times (performance.now), like `now`.
  const feedNow = now;
  const reading = { fps: Math.round(hud?.fps ?? 60), ping: status?.ping ?? 0, zoom: hud?.zoom ?? 1 };
  useEffect(() => {
    if (perfChanged(perf?.reading ?? null, reading, now - (perf?.at ?? 0))) setPerf({ reading, at: now });
  });
  const shown = perf?.reading ?? reading;
  const weight = hud && hud.weightMax > 0 ? weightLine(hud.weightCarried, hud.weightMax, hud.weightStop) : null;
  const portal = status && status.portalTimerRemaining > 0 ? portalBoxText(status.portalTimerRemaining) : null;

  return (
    <div data-testid="hud-overlay" className="pointer-events-none absolute inset-0 z-10 text-xs">
      {props.showKillFeed && (
        <HudGuard name="killfeed">
          <KillFeedPanel feed={feed} now={feedNow} />
        </HudGuard>
      )}
      {props.groupWheel && (
        <HudGuard name="groupwheel">
          <ItemGroupWheel {...props.groupWheel} />
        </HudGuard>
      )}
      <HudGuard name="hitboxbar">
        <HitboxLayerBar />
      </HudGuard>
      <HudGuard name="ammoclip">
        <AmmoClipGauge hud={hud} spectating={spectating} />
      </HudGuard>
      <HudGuard name="perf">
        <div data-testid="hud-perf" className="absolute left-2 top-10 rounded bg-black/50 px-1.5 py-0.5 font-mono">
          <span style={{ color: fpsColour(shown.fps) }}>{shown.fps} fps</span>
          {pingColour(shown.ping) && <span style={{ color: pingColour(shown.ping)! }}> {shown.ping} ms</span>}
          <span className="text-gray-300"> {zoomText(shown.zoom)}</span>
        </div>
      </HudGuard>
      {weight && (
        <HudGuard name="weight">
          <div data-testid="hud-weight" style={{ right: rightOffset }} className="absolute bottom-8 rounded bg-black/60 px-2 py-0.5 text-gray-100">
            {weight.kg} kg ({weight.percent}%){weight.label && <b className={weight.status === "over" ? "text-red-400" : "text-amber-300"}> {weight.label}</b>}
          </div>
        </HudGuard>
      )}
      {portal && (
        <HudGuard name="portal">
          <div data-testid="hud-portal" className="absolute left-1/2 top-24 -translate-x-1/2 rounded bg-purple-900/80 px-2 py-1 text-white">
            {portal.line} <b>{portal.badge}</b>
          </div>
        </HudGuard>
      )}
      <HudGuard name="status">
        <div data-testid="hud-status" style={{ right: rightOffset }} className="pointer-events-auto absolute bottom-1 flex items-center gap-2 rounded bg-black/60 px-2 py-0.5 text-gray-100">
          <span>{hud ? statusBarText(hud.kills, hud.deaths, hud.cash, hud.bounty) : ""}</span>
          <span>{clock12(new Date())}</span>
          {spectating && (
            <button type="button" className="btn-neon px-1" onClick={() => useCombatReportStore.getState().setBattleSummaryVisible(!summaryVisible)}>
              BATTLE
            </button>
          )}
          {spectating && (
            <button type="button" title="Add camera" className="btn-neon px-1" onClick={addCamera}>
              +CAM
            </button>
          )}
          <button type="button" className="btn-neon px-1" onClick={props.onMenu}>
            MENU
          </button>
        </div>
      </HudGuard>
      {report && (
        <HudGuard name="deathreport">
          <div className="absolute left-1/2 top-1/4 -translate-x-1/2">
            <DeathReportCard report={report} onClose={() => useCombatReportStore.getState().dismissPlayerDeathReport()} />
          </div>
        </HudGuard>
      )}
      {spectating && summaryVisible && spectatorReports.length > 0 && (
        <HudGuard name="battlesummary">
          <div className="absolute left-2 top-1/4">
            <BattleSummaryCard reports={spectatorReports} onClose={() => useCombatReportStore.getState().setBattleSummaryVisible(false)} />
          </div>
        </HudGuard>
      )}
    </div>
  );
}
