// The loading overlay's store: a message, optional named phases with the current one, and the
// progress of the current phase.
import { createStore } from "zustand/vanilla";

export interface OverallProgress {
  currentPhase: number;
  totalPhases: number;
  phases: string[];
}

export interface PhaseProgress {
  current: number;
  total: number;
  label: string;
}

export interface LoadingState {
  isLoading: boolean;
  message: string;
  overallProgress: OverallProgress | null;
  phaseProgress: PhaseProgress | null;
  /** The same record as phaseProgress, under the name older callers use. */
  progress: PhaseProgress | null;
  startTime: number | null;
}

export interface LoadingActions {
  startLoading(message: string, phases?: string[]): void;
  setPhase(index: number, label?: string): void;
  updatePhaseProgress(current: number, total: number, label?: string): void;
  updateProgress(current: number, total: number, label?: string): void;
  updateMessage(text: string): void;
  stopLoading(): void;
}

export type LoadingStore = LoadingState & LoadingActions;

const IDLE: LoadingState = {
  isLoading: false,
  message: "",
  overallProgress: null,
  phaseProgress: null,
  progress: null,
  startTime: null,
};

export function createLoadingStore(now: () => number = Date.now) {
  return createStore<LoadingStore>()((set, get) => {
    const updatePhaseProgress = (current: number, total: number, label?: string) => {
      const record = { current, total, label: label ?? get().phaseProgress?.label ?? "Processing..." };
      set({ phaseProgress: record, progress: record });
    };
    return {
      ...IDLE,
      startLoading(message, phases) {
        set({
          isLoading: true,
          message,
          overallProgress: phases ? { currentPhase: 0, totalPhases: phases.length, phases: [...phases] } : null,
          phaseProgress: null,
          progress: null,
          startTime: now(),
        });
      },
      setPhase(index, label) {
        const overall = get().overallProgress;
        if (!overall) return;
        const phases = [...overall.phases];
        if (label !== undefined && index >= 0 && index < phases.length) phases[index] = label;
        set({ overallProgress: { ...overall, currentPhase: index, phases }, phaseProgress: null, progress: null });
      },
      updatePhaseProgress,
      updateProgress: updatePhaseProgress,
      updateMessage(text) {
        set({ message: text });
      },
      stopLoading() {
        set({ ...IDLE });
      },
    };
  });
}

export const loadingStore = createLoadingStore();

/** Overall percentage: finished phases plus the share done of the current one, at most 100. */
export function overallPercent(state: Pick<LoadingState, "overallProgress" | "phaseProgress">): number {
  const overall = state.overallProgress;
  if (!overall || overall.totalPhases <= 0) return 0;
  const p = state.phaseProgress;
  const fraction = p && p.total > 0 ? Math.min(1, Math.max(0, p.current / p.total)) : 0;
  return Math.min(100, ((overall.currentPhase + fraction) / overall.totalPhases) * 100);
}

export type PhaseStatus = "done" | "current" | "pending";

export function phaseStatus(index: number, currentPhase: number): PhaseStatus {
  if (index < currentPhase) return "done";
  return index === currentPhase ? "current" : "pending";
}
