// The delay before quitting, going to spectator or changing arena: counts down once a second,
// runs the action at 0, and the same key pressed again cancels it.

export interface CountdownTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export class ActionCountdown {
  private running: { name: string; left: number; handle: unknown } | null = null;

  constructor(
    private readonly timers: CountdownTimers,
    private readonly show: (text: string | null) => void,
  ) {}

  get active(): string | null {
    return this.running?.name ?? null;
  }

  /** Starts `name`; a delay of 0 runs it at once. Pressing the running action again cancels it. */
  start(name: string, seconds: number, action: () => void): "ran" | "started" | "cancelled" {
    if (this.running?.name === name) {
      this.cancel();
      return "cancelled";
    }
    this.cancel();
    const whole = Math.max(0, Math.floor(seconds));
    if (whole === 0) {
      action();
      return "ran";
    }
    const running = { name, left: whole, handle: null as unknown };
    running.handle = this.timers.setInterval(() => {
      running.left--;
      if (running.left > 0) return this.show(text(name, running.left));
      this.cancel();
      action();
    }, 1000);
    this.running = running;
    this.show(text(name, whole));
    return "started";
  }

  cancel(): void {
    if (!this.running) return;
    this.timers.clearInterval(this.running.handle);
    this.running = null;
    this.show(null);
  }
}

function text(name: string, seconds: number): string {
  return `${name} in ${seconds}s... (press again to cancel)`;
}
