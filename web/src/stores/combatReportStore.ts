// Death and battle reports of the game client and the positions of its floating panels
// (persisted whole under "zpk_panel_positions").
import { createStore } from "zustand/vanilla";
import { isRecord, readStored, writeStored } from "./persisted";

export const PANEL_POSITIONS_KEY = "zpk_panel_positions";
const SPECTATOR_REPORTS_MAX = 8;
const BATTLE_END_MS = 3000;
const SUMMARY_SHOWN_MS = 8000;

export interface PanelState {
  x: number;
  y: number;
  w: number;
  h: number;
  detached: boolean;
  opacity?: number;
}

export const DEFAULT_PANEL: PanelState = { x: 100, y: 100, w: 240, h: 300, detached: false };

export interface Battle {
  id: number;
  startTime: number;
  endTime: number;
  participants: Set<string>;
  kills: number;
  deathReports: unknown[];
}

export interface CombatReportState {
  playerDeathReport: unknown | null;
  playerDeathReportVisible: boolean;
  spectatorReports: unknown[];
  lastCombatTime: number;
  activeBattle: Battle | null;
  recentBattleSummary: Battle | null;
  battleSummaryVisible: boolean;
  panelPositions: Record<string, PanelState>;
}

export interface CombatReportActions {
  setPlayerDeathReport(report: unknown | null): void;
  showPlayerDeathReport(): void;
  dismissPlayerDeathReport(): void;
  addSpectatorReport(report: unknown): void;
  clearSpectatorReports(): void;
  setBattleSummaryVisible(visible: boolean): void;
  setPanelOpacity(id: string, opacity: number): void;
  recordCombatActivity(time: number): void;
  checkBattleEnd(time: number): void;
  setPanelPosition(id: string, partial: Partial<PanelState>): void;
  togglePanelDetach(id: string, fallback: PanelState): void;
  getPanelState(id: string): PanelState;
}

function readPanelPositions(): Record<string, PanelState> {
  const stored = readStored(PANEL_POSITIONS_KEY);
  if (!isRecord(stored)) return {};
  const out: Record<string, PanelState> = {};
  for (const [id, p] of Object.entries(stored)) {
    if (isRecord(p) && ["x", "y", "w", "h"].every((k) => typeof p[k] === "number"))
      out[id] = { ...DEFAULT_PANEL, ...(p as Partial<PanelState>), detached: p.detached === true };
  }
  return out;
}

export function createCombatReportStore(schedule: (cb: () => void, ms: number) => void = (cb, ms) => void setTimeout(cb, ms)) {
  let nextBattleId = 1;
  return createStore<CombatReportState & CombatReportActions>()((set, get) => {
    const savePanels = (panelPositions: Record<string, PanelState>) => {
      set({ panelPositions });
      writeStored(PANEL_POSITIONS_KEY, panelPositions);
    };
    return {
      playerDeathReport: null,
      playerDeathReportVisible: false,
      spectatorReports: [],
      lastCombatTime: 0,
      activeBattle: null,
      recentBattleSummary: null,
      battleSummaryVisible: false,
      panelPositions: readPanelPositions(),

      setPlayerDeathReport: (report) => set({ playerDeathReport: report, playerDeathReportVisible: report !== null }),
      showPlayerDeathReport: () => set({ playerDeathReportVisible: get().playerDeathReport !== null }),
      dismissPlayerDeathReport: () => set({ playerDeathReportVisible: false }),
      clearSpectatorReports: () => set({ spectatorReports: [] }),
      setBattleSummaryVisible: (visible) => set({ battleSummaryVisible: visible }),
      setPanelOpacity: (id, opacity) => get().setPanelPosition(id, { opacity: Math.min(1, Math.max(0, Number.isFinite(opacity) ? opacity : 1)) }),
      addSpectatorReport: (report) => set({ spectatorReports: [...get().spectatorReports, report].slice(-SPECTATOR_REPORTS_MAX) }),
      recordCombatActivity: (time) => {
        const battle = get().activeBattle;
        set({
          lastCombatTime: time,
          activeBattle: battle
            ? { ...battle, endTime: time }
            : { id: nextBattleId++, startTime: time, endTime: time, participants: new Set(), kills: 0, deathReports: [] },
        });
      },
      checkBattleEnd: (time) => {
        const battle = get().activeBattle;
        if (!battle || time - get().lastCombatTime <= BATTLE_END_MS) return;
        set({ activeBattle: null, recentBattleSummary: battle, battleSummaryVisible: true });
        schedule(() => {
          if (get().recentBattleSummary === battle) set({ battleSummaryVisible: false });
        }, SUMMARY_SHOWN_MS);
      },
      setPanelPosition: (id, partial) => savePanels({ ...get().panelPositions, [id]: { ...get().getPanelState(id), ...partial } }),
      togglePanelDetach: (id, fallback) => {
        const current = get().panelPositions[id] ?? fallback;
        savePanels({ ...get().panelPositions, [id]: { ...current, detached: !current.detached } });
      },
      getPanelState: (id) => get().panelPositions[id] ?? { ...DEFAULT_PANEL },
    };
  });
}
