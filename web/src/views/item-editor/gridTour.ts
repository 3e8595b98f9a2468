// The grid's three-step guided tour: when it starts and how its steps move on.
export const TOUR_DONE_KEY = "itm_grid_tutorial_done";
export const SPOTLIGHT_SEEN_KEY = "itm_spotlight_seen";

export const TOUR_START_DELAY_MS = 300;
export const TOUR_STEP0_MS = 3000;
export const TOUR_HINT_DELAY_MS = 400;
export const TOUR_STEP2_MS = 5000;

export const TOUR_TEXTS = [
  "Every item is a row and every field a column. Click a column title to sort; type into the box under it to filter.",
  "Drag across cells of one column, or Ctrl-click them, to select several at once.",
  "Type a value into one selected cell and press Enter: every selected cell takes it.",
] as const;

/** The tour starts by itself the first time, unless it was ended before or the spotlight was seen. */
export const tourStartsByItself = (storage: Pick<Storage, "getItem"> | null) =>
  !storage?.getItem(TOUR_DONE_KEY) && !storage?.getItem(SPOTLIGHT_SEEN_KEY);

export interface TourState {
  /** -1 while no tour runs. */
  step: number;
  hintShown: boolean;
}

export const TOUR_IDLE: TourState = { step: -1, hintShown: false };

export type TourEvent = "start" | "timer" | "next" | "end";

/**
 * One move of the tour. Step 0 moves on by its timer (3 s); step 1 shows its hint by its timer
 * (400 ms) and moves on with "next"; step 2 ends by its timer (5 s) or "next".
 */
export function tourStep(state: TourState, event: TourEvent): TourState {
  if (event === "end") return TOUR_IDLE;
  if (event === "start") return { step: 0, hintShown: false };
  if (state.step < 0) return state;
  if (state.step === 1 && event === "timer") return { step: 1, hintShown: true };
  if (state.step === 2) return TOUR_IDLE;
  return { step: state.step + 1, hintShown: false };
}

/** The timer the current step waits for, if any. */
export function tourTimerMs(state: TourState): number | null {
  if (state.step === 0) return TOUR_STEP0_MS;
  if (state.step === 1) return state.hintShown ? null : TOUR_HINT_DELAY_MS;
  if (state.step === 2) return TOUR_STEP2_MS;
  return null;
}
