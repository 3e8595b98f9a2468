// The handle's bot operations: creating bots, moving and resetting them, their orders, roles and the
// AI settings the playground's dummy configuration feeds in.
import { createBotBrain, drawBotName, ringSpawn, sideWithFewer } from "../game/botAi/botCreation";
import type { BotSettings } from "../game/botAi/botTypes";
import { HEAL_CRITICAL, makeOrder, replaceWithCommand, RTS_COMMAND, type OrderType } from "../game/botAi/orders";
import { nearestWalkable } from "../game/terrain";
import { applyBotSettings, botAiOf } from "./botSections";
import { addDummy, createDummy, type Side } from "./dummies";
import type { GameWorld } from "./gameWorld";
import { combatOf } from "./combatSection";

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const num = (v: unknown, d: number) => (finite(v) ? v : d);

export function botOperations(w: GameWorld) {
  const ai = botAiOf(w);
  const bot = (i: number) => (Number.isInteger(i) ? w.dummies.list[i] : undefined);
  const command = (i: number, type: OrderType, over: { x?: number; y?: number; targetIdx?: number }, priority = RTS_COMMAND) => {
    const d = bot(i);
    if (!d) return false;
    replaceWithCommand(d.orderQueue, makeOrder(type, priority, w.nowMs, { targetX: over.x ?? d.body.x, targetY: over.y ?? d.body.y, targetIdx: over.targetIdx ?? -1 }));
    return true;
  };
  let purchaseConfig: unknown = { enabled: false, startingCash: 0, cashPerKill: 0, cashPerDeath: 0, builds: [], defaultBuild: null };
  let objectiveConfig: unknown = null;
  const ops = {
    /** A new AI bot: a name from the bot name list, the side with fewer bots unless given, the local vehicle's hit points. */
    spawnBot(team?: Side) {
      const list = w.dummies.list;
      const side: Side = team === "player" || team === "enemy" ? team : sideWithFewer(list);
      const index = list.filter((d) => d.isBot).length;
      const p = w.player;
      const ring = ringSpawn(p.spawnX, p.spawnY, index);
      const at = (w.level && nearestWalkable(w.level, ring.x, ring.y)) || ring;
      const d = createDummy(drawBotName(ai.system.names, ai.random), at.x, at.y, side);
      d.isBot = true;
      const v = w.vehicle;
      d.maxHp = d.hp = num(v?.hitpoints, 1000) > 0 ? num(v?.hitpoints, 1000) : 1000;
      d.maxEnergy = d.energy = Math.max(0, num(v?.energyMax, 0));
      d.vehicleId = num(v?.id, 0);
      d.brain = createBotBrain(ai.random, ai.system.settings.aiAggressiveness, w.nowMs, at, false);
      d.brain.role = ai.system.settings.defaultRole === "medic" ? "medic" : ai.system.settings.defaultRole || "assault";
      return addDummy(w.dummies, d);
    },
    summonDummy(i: number) {
      const d = bot(i);
      if (!d) return false;
      d.body.x = d.body.prevX = w.player.body.x + 48;
      d.body.y = d.body.prevY = w.player.body.y;
      d.body.vx = d.body.vy = 0;
      return true;
    },
    warpDummyToPosition(i: number, x: number, y: number) {
      const d = bot(i);
      if (!d || !finite(x) || !finite(y)) return false;
      d.body.x = d.body.prevX = x;
      d.body.y = d.body.prevY = y;
      d.body.vx = d.body.vy = 0;
      return true;
    },
    resetDummy(i: number) {
      const d = bot(i);
      if (!d || d.isNetPlayer) return;
      d.hp = d.maxHp;
      d.energy = d.maxEnergy;
      d.alive = true;
      d.body.vx = d.body.vy = 0;
      d.orderQueue.length = 0;
      if (d.brain) d.brain = createBotBrain(ai.random, ai.system.settings.aiAggressiveness, w.nowMs, { x: d.body.x, y: d.body.y }, d.brain.role === "medic");
    },
    resetAllDummies() {
      w.dummies.list.forEach((_, i) => ops.resetDummy(i));
    },
    setDummyClass(i: number, classId: number) {
      const d = bot(i);
      if (d && finite(classId)) d.classId = classId;
    },
    setDummyUtilities(i: number, utilities: Record<string, unknown>[]) {
      const d = bot(i);
      if (d && Array.isArray(utilities)) d.utilities = utilities.filter((u) => u && typeof u === "object");
    },
    /** AI settings (the playground's dummy configuration, merged). */
    setDummyAI(settings: Partial<BotSettings>) {
      if (settings && typeof settings === "object") applyBotSettings(ai, settings as Partial<BotSettings> & Record<string, unknown>);
    },
    setDummyFire(enabled: boolean) {
      ai.system.settings.aiFireEnabled = Boolean(enabled);
    },
    setDummyRespawn(ms: number) {
      if (finite(ms) && ms >= 0) ai.system.settings.respawnDelayMs = ms;
    },
    issueDummyMoveOrder: (i: number, x: number, y: number) => finite(x) && finite(y) && command(i, "move", { x, y }),
    issueDummyAttackMoveOrder: (i: number, x: number, y: number) => finite(x) && finite(y) && command(i, "attack-move", { x, y }),
    issueDummyAttackOrder: (i: number, targetIdx: number) => Number.isInteger(targetIdx) && command(i, "attack", { targetIdx }),
    issueDummyHoldOrder: (i: number) => command(i, "hold", {}),
    issueDummyFollowOrder: (i: number, targetIdx = -1) => Number.isInteger(targetIdx) && command(i, "follow", { targetIdx }),
    /** A heal order: follow the wounded one at the priority of critical heals. */
    issueDummyHealOrder: (i: number, targetIdx = -1) => Number.isInteger(targetIdx) && command(i, "follow", { targetIdx }, HEAL_CRITICAL),
    clearDummyOrders(i: number) {
      bot(i)?.orderQueue.splice(0);
    },
    setDummyRole(i: number, role: string) {
      const d = bot(i);
      if (d?.brain && typeof role === "string") d.brain.role = role;
    },
    setBotPurchaseConfig(config: unknown) {
      if (config && typeof config === "object") {
        purchaseConfig = config;
        const cash = (config as { cashPerKill?: unknown }).cashPerKill;
        combatOf(w).cashPerKill = typeof cash === "number" && Number.isFinite(cash) ? Math.max(0, cash) : 0;
      }
    },
    getBotPurchaseConfig: () => purchaseConfig,
    setObjectiveConfig(config: unknown) {
      objectiveConfig = config ?? null;
    },
    getObjectiveConfig: () => objectiveConfig,
    getBotDebugInfo(i: number) {
      const d = bot(i);
      const b = d?.brain;
      if (!d || !b) return null;
      return {
        name: d.name, team: d.team, role: b.role, target: b.target, intent: b._currentIntent, orders: d.orderQueue.map((o) => ({ ...o })),
        aimSkill: b.aimSkill, cautionLevel: b.cautionLevel, aiEnabled: ai.system.scheduler.aiEnabled, weapon: { ...b.weapon, clips: [...b.weapon.clips] },
      };
    },
  };
  return ops;
}
