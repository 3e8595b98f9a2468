// The bot-host window's wiring: every bot host snapshot goes out as "bot-host:state", and the
// main window's launch, stop and ping events drive the host. Ready is announced once the
// listeners are in place, and again in answer to every ping.
import type { BotHost, BotHostState, LaunchRequest } from "./botHost";
import { BOT_HOST_EVENTS } from "./remoteBotHost";

export interface WindowEvents {
  listen<T>(event: string, handler: (e: { payload: T }) => void): Promise<() => void>;
  emit(event: string, payload?: unknown): Promise<void>;
}

const quietly = (p: Promise<unknown>) => void p.catch((err) => console.error("[BotHostRunner] event failed:", err));

/** Starts the wiring; the returned function tears it down. */
export function runBotHostEvents(host: BotHost, events: WindowEvents): () => void {
  let live = true;
  const unlisteners: (() => void)[] = [];
  const unsubscribe = host.subscribe((state: BotHostState) => quietly(events.emit(BOT_HOST_EVENTS.state, state)));
  const handlers: [string, (payload: unknown) => void][] = [
    [BOT_HOST_EVENTS.launch, (payload) => void host.launch(payload as LaunchRequest).catch(() => {})],
    [BOT_HOST_EVENTS.stop, () => void host.stop()],
    [BOT_HOST_EVENTS.ping, () => quietly(events.emit(BOT_HOST_EVENTS.ready))],
  ];
  Promise.all(handlers.map(([name, handle]) => events.listen(name, (e) => handle(e.payload)))).then(
    (stops) => {
      if (!live) {
        stops.forEach((stop) => stop());
        return;
      }
      unlisteners.push(...stops);
      quietly(events.emit(BOT_HOST_EVENTS.state, host.snapshot()).then(() => events.emit(BOT_HOST_EVENTS.ready)));
    },
    (err) => console.error("[BotHostRunner] window events unavailable:", err),
  );
  return () => {
    live = false;
    unsubscribe();
    unlisteners.forEach((stop) => stop());
  };
}

/** The header line of the runner page. */
export function hostHeader(state: BotHostState): string {
  let line = `bot host — swarm runs here, off the game window's thread · ${state.status}`;
  if (state.requested > 0) line += ` · ${state.bots.filter((b) => b.connected).length}/${state.requested} connected`;
  return line;
}

export function teamHue(team: number): number {
  return (((team * 137) % 360) + 360) % 360;
}

export function healthColour(hp: number): string {
  return hp > 50 ? "#4ade80" : hp > 20 ? "#facc15" : "#f87171";
}
