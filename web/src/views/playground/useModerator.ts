// The playground's moderator commands: what they act on (the game, the stores, the zone), the trace
// recorder over the network controller, the projectile log and the state dump. Files go to the
// download folder (the trace) and the desktop folder (the projectile log), each else the home folder.
import { useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import { createModeratorHandler } from "../../chat/moderator/modLine";
import type { ModEnv, ModGame } from "../../chat/moderator/modEnv";
import { createTraceRecorder } from "../../chat/moderator/traceRecorder";
import { startStateDump } from "../../chat/moderator/stateDump";
import { chatStore } from "../../chat/chatStore";
import { netController } from "../../net/netController";
import { canvasUi, changed } from "../../play/canvasUi";
import { worldOfHandle, type GameHandle } from "../../play/gameHandle";
import { startProjLog } from "../../play/projectileLog";
import type { ZoneAssets } from "../../play/zoneAssets";
import { downloadDir, homeDir, join } from "../../ipc/plugins/path";
import { exists, writeTextFile } from "../../ipc/plugins/fs";
import { useInventoryStore, usePlaygroundStore } from "../../stores/useGameStores";
import type { NetPlayer } from "../../net/sessionModel";

const ITEM_TYPE_NAMES: Record<number, string> = {
  1: "Multi", 4: "Ammo", 6: "Projectile", 7: "Vehicle Maker", 8: "Multi-Use", 11: "Repair", 12: "Control", 13: "Utility", 14: "Item Maker",
  15: "Upgrade", 16: "Skill", 17: "Warp", 18: "Nested",
};

async function firstFolder(candidates: (() => Promise<string>)[]): Promise<string> {
  for (const folder of candidates) {
    const dir = await folder().catch(() => "");
    if (dir && (await exists(dir).catch(() => false))) return dir;
  }
  return homeDir();
}

async function saveIn(folder: Promise<string>, name: string, text: string): Promise<string> {
  const path = await join(await folder, name);
  await writeTextFile(path, text);
  return path;
}

const traceFolder = () => firstFolder([downloadDir]);
const desktopFolder = () => firstFolder([async () => join(await homeDir(), "Desktop")]);

/** "projlog_" + the ISO time with ":" and "." as "-" (19 characters) + ".tsv". */
export const projLogFileName = (iso: string) => `projlog_${iso.replace(/[:.]/g, "-").slice(0, 19)}.tsv`;

export interface ModeratorDeps {
  gameRef: MutableRefObject<GameHandle | null>;
  zoneAssetsRef: MutableRefObject<ZoneAssets | null>;
  alias(): string;
  spectating(): boolean;
  setSpectating(on: boolean): void;
  roster(): Iterable<NetPlayer>;
  unspec(args: string, target?: string): string[] | null;
  teamJoin(name: string): string[];
}

export function useModerator(current: ModeratorDeps) {
  const [flags, setFlags] = useState({ god: false, noAmmo: false });
  // The commands run later than the render that made them: they read the latest dependencies.
  const latest = useRef(current);
  latest.current = current;
  const deps = useMemo(() => new Proxy({} as ModeratorDeps, { get: (_t, key) => latest.current[key as keyof ModeratorDeps] }), []);
  const handler = useMemo(() => {
    const game = () => deps.gameRef.current as unknown as (ModGame & GameHandle) | null;
    const say = (message: string, type = "feedback", color?: string) => chatStore().getState().addChatMessage({ message, type, ...(color ? { color } : {}) });
    const items = () => ((deps.zoneAssetsRef.current?.items?.items ?? []) as unknown as { id: number; name: string; itemType: number }[]);
    const inventory = () => new Map(useInventoryStore.getState().inventory.map((e) => [e.itemId, e.quantity]));
    const recorder = createTraceRecorder({
      now: () => performance.now(),
      isoNow: () => new Date().toISOString(),
      setInterval: (fn, ms) => setInterval(fn, ms),
      clearInterval: (h) => clearInterval(h as number),
      alias: () => deps.alias(),
      vehicleName: () => String((game()?.drivenVehicle() as { name?: unknown } | null)?.name ?? ""),
      inventory,
      sample: () => sampleOf(game(), deps.spectating()),
      controller: netController,
      onNetEvent: (fn) => netController.on((e) => fn(e as { type: string } & Record<string, unknown>)),
      save: (name, text) => saveIn(traceFolder(), name, text),
    });
    const env: ModEnv = {
      alias: deps.alias,
      connected: () => netController.state === "in_zone",
      spectating: deps.spectating,
      setSpectating: deps.setSpectating,
      game,
      say,
      sendChat: (m, t, target) => void netController.sendChat(m, t, target).catch((err) => console.warn("[Net] sendChat failed:", err)),
      sendPlayerJoin: (v) => void Promise.resolve(netController.sendPlayerJoin(v)).catch((err) => console.warn("[Net] sendPlayerJoin failed:", err)),
      netPlayers: () => [...deps.roster()].map((p) => p.alias),
      items,
      vehicles: () => ((deps.zoneAssetsRef.current?.vehicles?.vehicles ?? []) as unknown as { id: number; name: string }[]),
      itemTypeName: (t) => ITEM_TYPE_NAMES[t ?? 0] ?? `type ${t}`,
      vehicleName: () => String((game()?.drivenVehicle() as { name?: unknown } | null)?.name ?? "none"),
      inventory,
      addItem: (id, q) => (q >= 0 ? useInventoryStore.getState().addToInventory(id, q) : useInventoryStore.getState().removeFromInventory(id, -q)),
      resetInventory: () => useInventoryStore.getState().clearInventory(),
      cash: () => useInventoryStore.getState().cash,
      setCash: (v) => useInventoryStore.getState().setCash(v),
      addCash: (v) => useInventoryStore.getState().addCash(v),
      addBlock: (a, r, m) => useInventoryStore.getState().addBlock(a, r, m),
      blocks: () => useInventoryStore.getState().blockedPlayers,
      removeBlock: (a) => useInventoryStore.getState().removeBlock(a),
      flags: () => game()?.getMapFlags() ?? [],
      setDummyConfig: (patch) => usePlaygroundStore.getState().setDummyConfig(patch),
      selectedBots: () => {
        const w = deps.gameRef.current && worldOfHandle(deps.gameRef.current);
        return w ? [...canvasUi(w).selected] : [];
      },
      setSelectedBots: (indices) => {
        const w = deps.gameRef.current && worldOfHandle(deps.gameRef.current);
        if (!w) return;
        canvasUi(w).selected = new Set(indices);
        changed(w);
      },
      unspec: deps.unspec,
      teamJoin: deps.teamJoin,
      setGodMode: (god) => setFlags((f) => ({ ...f, god })),
      setNoAmmo: (noAmmo) => setFlags((f) => ({ ...f, noAmmo })),
      now: () => performance.now(),
      ping: () => game()?.getHudStatus().ping ?? 0,
      fps: () => deps.gameRef.current?.getHudData().fps ?? 0,
      random: Math.random,
      recorder: { toggle: () => (recorder.active ? recorder.stop() : recorder.start()), save: () => recorder.save() },
      projLog: {
        active: () => game()?.isProjLogActive() ?? false,
        start: (max) => {
          const w = deps.gameRef.current && worldOfHandle(deps.gameRef.current);
          return w ? startProjLog(w, max) : 0;
        },
        stop: async () => {
          const log = game()?.stopProjLog();
          if (!log) return "Projlog is not running";
          try {
            const path = await saveIn(desktopFolder(), projLogFileName(new Date().toISOString()), log.text);
            return `Projlog stopped (${log.events} events) — saved ${path}`;
          } catch (err) {
            console.error("[Projlog] save failed:", err);
            return `Projlog stopped (${log.events} events) — file save failed, check console`;
          }
        },
      },
      stateDump: (rows) =>
        startStateDump(rows, {
          row: () => dumpRow(game(), deps.spectating()),
          setInterval: (fn, ms) => setInterval(fn, ms),
          clearInterval: (h) => clearInterval(h as number),
          log: (line) => console.info(`[StateDump] ${line}`),
        }),
    };
    return { ...createModeratorHandler(env), recorder };
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  // The recorder gives the controller its sends back when the playground goes away or the zone is left.
  useEffect(() => {
    const off = netController.on((e) => {
      if ((e as { type?: string }).type === "Disconnected") handler.recorder.dispose();
    });
    return () => {
      off();
      handler.recorder.dispose();
    };
  }, [handler]);

  return { handle: handler.handle, flags };
}

function sampleOf(g: (ModGame & GameHandle) | null, spectating: boolean): Record<string, unknown> {
  if (!g) return {};
  const h = (g as GameHandle).getHudData();
  const bots = Array.from({ length: g.getDummyCount() }, (_, i) => g.getDummyInfo(i)).filter((d) => d?.alive);
  const near = (team: string) => bots.filter((d) => d!.team === team).map((d) => Math.hypot(d!.x - h.x, d!.y - h.y)).filter((dist) => dist >= 1 && dist <= 1500);
  const enemies = bots.filter((d) => d!.team !== "player").map((d) => Math.hypot(d!.x - h.x, d!.y - h.y));
  return {
    x: Math.round(h.x), y: Math.round(h.y), dir: h.direction, spd: Math.round(h.speed * 100) / 100, hp: Math.round(h.hp), mhp: h.maxHp, e: Math.round(h.energy),
    me: h.maxEnergy, ammo: h.ammo, ph: h.firePhase, kl: h.kills, dth: h.deaths, bty: h.bounty, cash: useInventoryStore.getState().cash, cf: 0,
    spec: spectating ? 1 : 0, na: near("player").length, ne: near("enemy").length, ned: enemies.length ? Math.round(Math.min(...enemies)) : -1,
  };
}

function dumpRow(g: (ModGame & GameHandle) | null, spectating: boolean): Record<string, unknown> {
  if (!g) return {};
  const follow = spectating ? g.spectateTargetIndex() : -1;
  const bot = follow >= 0 ? g.getDummyFullState(follow) : null;
  const h = g.getHudData();
  const w = worldOfHandle(g);
  if (bot) {
    return {
      tick: Math.round((w?.nowMs ?? 0) / 10), x: bot.body.x, y: bot.body.y, vx: bot.body.vx, vy: bot.body.vy, yaw: bot.body.direction ?? "", hp: bot.hp, energy: bot.energy,
      kills: bot.kills ?? "", deaths: bot.deaths ?? "", bounty: bot.bounty, alive: bot.alive ? 1 : 0, speed: Math.hypot(bot.body.vx, bot.body.vy),
      collX: "", collY: "", source: bot.name,
    };
  }
  return {
    tick: Math.round((w?.nowMs ?? 0) / 10), x: h.x, y: h.y, vx: h.vx, vy: h.vy, yaw: h.direction, hp: h.hp, energy: h.energy, kills: h.kills, deaths: h.deaths,
    bounty: h.bounty, alive: w?.player.alive ? 1 : 0, speed: h.speed, collX: "", collY: "", source: "player",
  };
}
