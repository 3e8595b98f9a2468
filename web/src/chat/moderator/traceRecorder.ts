// The gameplay trace recorder ("*record"): a header, the inventory, the player's sends, chosen
// zone events and a sample every 100 ms, written as JSON Lines. The controller's send functions
// are wrapped while recording and restored when it stops or its host goes away.

export const SAMPLE_MS = 100;
const TEXT_MAX = 120;

export type TraceRecord = { t: number; k: string } & Record<string, unknown>;
type Fields = Record<string, unknown>;
type Sender = (...args: never[]) => unknown;

export interface TraceEnv {
  now(): number;
  isoNow(): string;
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  alias(): string;
  vehicleName(): string;
  /** Held items: item id → quantity. */
  inventory(): ReadonlyMap<number, number>;
  /** The sample's fields (x, y, dir, spd, hp, mhp, e, me, ammo, ph, kl, dth, bty, cash, cf, spec, na, ne, ned). */
  sample(): Fields;
  extra?(): Fields;
  /** The object whose send functions are wrapped (the network controller). */
  controller: object;
  onNetEvent(listener: (event: { type: string } & Fields) => void): () => void;
  /** Writes the file; the answer names where it went. */
  save(fileName: string, text: string): Promise<string>;
}

const num = (v: unknown) => (typeof v === "number" ? v : Number(v));
const text = (v: unknown) => String(v ?? "").slice(0, TEXT_MAX);

/** Each wrapped send: its record kind and fields from its arguments (null records nothing). */
const SENDS: Record<string, (a: unknown[]) => [string, Fields] | null> = {
  sendPlayerUpdate: ([u]) => {
    const r = (u ?? {}) as Fields;
    return num(r.itemId) > 0 ? ["fire", { item: r.itemId, x: r.positionX, y: r.positionY, yaw: r.yaw }] : null;
  },
  sendPlayerUseItem: ([item, x, y, , target]) => ["use", { item, x, y, target }],
  sendShop: ([item, qty]) => ["buy", { item, qty }],
  sendShopSkill: ([skillId]) => ["skill", { skillId }],
  sendPlayerFlag: ([pickup, flagId]) => ["flag", { pickup, flagId }],
  sendPlayerSwitch: ([open, switchId]) => ["switch", { open, switchId }],
  sendPlayerPortal: ([portalId]) => ["portal", { portalId }],
  sendPlayerJoin: ([vehicleId]) => ["vehicleJoin", { vehicleId }],
  sendPlayerDrop: ([item, qty, x, y]) => ["drop", { item, qty, x, y }],
  sendPlayerPickup: ([dropId, qty]) => ["pickup", { dropId, qty }],
  sendPlayerProduce: ([vehId, idx]) => ["produce", { vehId, idx }],
  sendDeathReport: ([killer]) => ["deathReport", { killer }],
  sendChat: ([msg, type, , bong]) => ["chat", { msg: text(msg), type, bong }],
};

const RECORDED_EVENTS = new Set([
  "VehicleDeath", "PlayerWarp", "PlayerWarpEx", "ItemUsed", "ChangeTeam", "GameReset", "ArenaJoining", "SetBounty", "FlagUpdate", "Chat",
  "PlayerEnter", "PlayerLeave", "Disconnected",
]);

/** A zone event as a trace record's kind and fields. */
export function netEventRecord(e: { type: string } & Fields): [string, Fields] | null {
  if (!RECORDED_EVENTS.has(e.type)) return null;
  switch (e.type) {
    case "FlagUpdate": {
      const flags = (Array.isArray(e.flags) ? e.flags : []) as Fields[];
      return ["sv.flags", { f: flags.map((f) => [f.flag_id, f.team_id, f.carrier_id]), all: e.disable_all }];
    }
    case "Chat":
      return ["sv.chat", { from: e.from, msg: text(e.message), bong: e.bong }];
    case "VehicleDeath":
      return ["sv.death", { victim: e.player_id, killer: e.killer_id, veh: e.vehicle_id }];
    case "PlayerWarp":
      return ["sv.warp", { x: e.top_x, y: e.top_y }];
    case "PlayerWarpEx":
      return ["sv.warp", { x: e.position_x, y: e.position_y }];
    case "ItemUsed":
      return ["sv.itemUsed", { by: e.user_player, item: e.item_id, target: e.target_vehicle }];
    default: {
      const { type, ...fields } = e;
      return [`sv.${type}`, fields];
    }
  }
}

/** "record-" + alias (other than letters, digits, "_" and "-" as "_") + "-" + the time + ".jsonl". */
export function traceFileName(alias: string, isoTime: string): string {
  return `record-${alias.replace(/[^A-Za-z0-9_-]/g, "_")}-${isoTime.replace(/[:T]/g, "-").slice(0, 19)}.jsonl`;
}

export const jsonLines = (lines: readonly TraceRecord[]) => lines.map((l) => `${JSON.stringify(l)}\n`).join("");

/** Which held quantities changed since the last inventory: [item, new quantity], 0 for items that left. */
export function inventoryChanges(before: ReadonlyMap<number, number>, now: ReadonlyMap<number, number>): [number, number][] {
  const out: [number, number][] = [];
  for (const [id, q] of now) if (before.get(id) !== q) out.push([id, q]);
  for (const id of before.keys()) if (!now.has(id)) out.push([id, 0]);
  return out;
}

export interface TraceRecorder {
  readonly active: boolean;
  lines(): readonly TraceRecord[];
  start(): string;
  save(): Promise<string>;
  stop(): Promise<string>;
  /** Stops without writing (the host went away): sends restored, timer and listener gone. */
  dispose(): void;
}

export function createTraceRecorder(env: TraceEnv): TraceRecorder {
  let lines: TraceRecord[] = [];
  let started = 0;
  let alias = "Player";
  let timer: unknown = null;
  let unlisten: (() => void) | null = null;
  let lastInventory: ReadonlyMap<number, number> = new Map();
  let restores: (() => void)[] = [];
  const push = (k: string, fields: Fields) => lines.push({ t: Math.round((env.now() - started) * 10) / 10, k, ...fields });

  const wrapSends = () => {
    const c = env.controller as Record<string, unknown>;
    for (const [name, describe] of Object.entries(SENDS)) {
      const original = c[name];
      if (typeof original !== "function") continue;
      const own = Object.hasOwn(c, name);
      c[name] = function (this: unknown, ...args: unknown[]) {
        try {
          const rec = describe(args);
          if (rec) push(rec[0], rec[1]);
        } catch (err) {
          console.warn("[Record] could not record a send:", err);
        }
        return (original as Sender).apply(c, args as never[]);
      };
      restores.push(() => {
        if (own) c[name] = original;
        else delete c[name];
      });
    }
  };

  const sample = () => {
    try {
      push("s", { ...env.sample(), ...(env.extra?.() ?? {}) });
      const inv = new Map(env.inventory());
      const changes = inventoryChanges(lastInventory, inv);
      lastInventory = inv;
      if (changes.length) push("inv", { ch: changes });
    } catch (err) {
      console.warn("[Record] sample failed:", err);
    }
  };

  const halt = () => {
    if (timer !== null) env.clearInterval(timer);
    timer = null;
    unlisten?.();
    unlisten = null;
    for (const restore of restores.splice(0)) restore();
  };

  const write = () => env.save(traceFileName(alias, env.isoNow()), jsonLines(lines));

  return {
    get active() {
      return timer !== null;
    },
    lines: () => lines,
    start() {
      lines = [];
      started = env.now();
      alias = env.alias() || "Player";
      push("hdr", { v: 1, started: env.isoNow(), alias, veh: env.vehicleName() });
      lastInventory = new Map(env.inventory());
      push("inv", { full: [...lastInventory] });
      wrapSends();
      unlisten = env.onNetEvent((e) => {
        const rec = netEventRecord(e);
        if (rec) push(rec[0], rec[1]);
      });
      sample();
      timer = env.setInterval(sample, SAMPLE_MS);
      return "Recording STARTED (10Hz + actions) — *record to stop+save, *record save for a mid-run snapshot";
    },
    async save() {
      if (timer === null) return "Not recording — *record to start";
      const count = lines.length;
      const where = await write();
      return `Recording snapshot saved: ${where} (${count} lines, still recording)`;
    },
    async stop() {
      halt();
      push("end", { lines: lines.length });
      try {
        const where = await write();
        lines = [];
        return `Recording STOPPED — saved ${where}`;
      } catch (err) {
        return `Recording STOPPED — save failed: ${err instanceof Error ? err.message : String(err)}`;
      }
    },
    dispose: halt,
  };
}
