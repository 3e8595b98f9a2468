// The loading screen around the arcade: load progress while loading, then "READY!" and a countdown
// before the editor takes over.

/** Frames of the "Resuming in" countdown (3 s at 60 Hz). */
export const RESUME_COUNTDOWN_FRAMES = 180;

export interface LoadingScreen {
  /** Frames left of the countdown once loading has ended; null while loading. */
  countdown: number | null;
  handedOver: boolean;
}

export const LOADING_SCREEN_START: LoadingScreen = { countdown: null, handedOver: false };

/** One frame of the loading screen; `handOver` is true on exactly one frame, when the countdown ends. */
export function stepLoadingScreen(screen: LoadingScreen, isLoading: boolean): { screen: LoadingScreen; handOver: boolean } {
  if (screen.handedOver || isLoading) return { screen, handOver: false };
  const countdown = (screen.countdown ?? RESUME_COUNTDOWN_FRAMES) - 1;
  if (countdown > 0) return { screen: { countdown, handedOver: false }, handOver: false };
  return { screen: { countdown: 0, handedOver: true }, handOver: true };
}

/** The lines the loading screen shows. */
export function loadingScreenLines(
  screen: LoadingScreen, loadingPhase: string, progress: { current: number; total: number }, elapsedSeconds: number,
): string[] {
  if (screen.countdown !== null) return ["READY!", `Resuming in ${Math.ceil(screen.countdown / 60)}`];
  const percent = progress.total > 0 ? Math.min(100, Math.round((100 * progress.current) / progress.total)) : 0;
  return ["Loading Map Assets", loadingPhase, `${progress.current} / ${progress.total} (${percent}%)`, `${elapsedSeconds.toFixed(1)} s`];
}
