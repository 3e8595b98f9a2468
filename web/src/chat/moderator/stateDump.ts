// "*statedump": tab-separated rows of the player's (or the followed bot's) state every 33 ms to the console.

export const STATE_DUMP_MS = 33;
export const STATE_DUMP_COLUMNS = ["tick", "x", "y", "vx", "vy", "yaw", "hp", "energy", "kills", "deaths", "bounty", "alive", "speed", "collX", "collY", "source"];

export interface StateDumpEnv {
  row(): Record<string, unknown>;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  log(line: string): void;
}

/** Logs the header and then `rows` rows; returns the stop function. */
export function startStateDump(rows: number, env: StateDumpEnv): () => void {
  let left = rows;
  env.log(STATE_DUMP_COLUMNS.join("\t"));
  const handle = env.setInterval(() => {
    if (left <= 0) return;
    const r = env.row();
    env.log(STATE_DUMP_COLUMNS.map((c) => String(r[c] ?? "")).join("\t"));
    if (--left <= 0) env.clearInterval(handle);
  }, STATE_DUMP_MS);
  return () => env.clearInterval(handle);
}
