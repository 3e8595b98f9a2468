// The handle's operations for the zone's news about items and vehicles of remote players: turret shots,
// explosions at a point, repairs on the local player and on others, multi-item heals, banners and vehicle
// changes. Heals of the local player show as green numbers and, with a repair time, run over that time.
import { ItemType } from "../formats/itm";
import { spawnComputerProjectile, spawnNetPlayer, type NetPlayer, type RemoteEnv, type RemoteState, findNetPlayer } from "../game/remotePlayers";
import { repairAmount } from "../game/combatRules";
import { REPAIR_GLOW_MS } from "../game/repairBlast";

export { REPAIR_GLOW_MS };
import { combatOf, healLocalPlayer } from "./combatSection";
import { recordDamageNumber } from "./damageNumberLog";
import type { GameWorld } from "./gameWorld";

type Fields = Record<string, unknown>;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** Repair uses remembered at most, and how long after a use's repair time one still explains a rise. */
export const MAX_REPAIR_USES = 32;
export const REPAIR_USE_GRACE_MS = 1200;

export interface RepairUse {
  user: number;
  target: number;
  itemId: number;
  untilMs: number;
}

interface RemoteExtras {
  _repairGlowUntil?: number;
  bannerKey?: string;
}

export function remoteNewsOperations(w: GameWorld, rs: RemoteState, env: RemoteEnv) {
  const c = combatOf(w);
  const uses: RepairUse[] = [];
  const byId = (id: number) => findNetPlayer(rs, id) as (NetPlayer & RemoteExtras) | undefined;

  const healLocal = (amount: number, energy: boolean, ms: number) => healLocalPlayer(w, c, amount, energy, ms);

  return {
    spawnComputerProjectile: (x: number, y: number, z: number, itemId: number, heading: number, vehicleTypeId: number, turretId: number, stamp?: number) =>
      spawnComputerProjectile(rs, env, x, y, z, itemId, heading, vehicleTypeId, turretId, stamp),

    /**
     * An explosion at a point; a warp item only sounds (no sound here), an unknown item does nothing. A repair
     * explosion that names its target heals the local player only when it is that target.
     */
    spawnNetExplosion(x: number, y: number, z: number, itemId?: number, ownerId?: number, repairTargetId?: number) {
      if (!finite(x) || !finite(y) || !finite(itemId)) return;
      const item = c.items.get(itemId);
      if (!item || !w.defs.has(itemId) || item.itemType === ItemType.Warp) return;
      const owner = finite(ownerId) ? byId(ownerId) : undefined;
      c.pendingBlasts.push({
        x, y, z: finite(z) ? z : 0, itemId, owner: owner?.team === rs.localSide ? "net_player" : "net",
        ownerDummyIdx: owner ? rs.players.indexOf(owner) : -1, ownerNetTeamId: owner?._netTeamId ?? -1,
        ...(finite(repairTargetId) && repairTargetId >= 0 ? { repairTargetId } : {}),
      });
    },

    /** A repair item used on the local player by someone else. */
    applyNetRepairItem(itemId: number) {
      const item = c.items.get(itemId);
      if (!item) return;
      const energy = num(item.repairType) === 2;
      const st = w.stats;
      healLocal(repairAmount(item, energy ? st.maxEnergy : st.maxHp), energy, Math.max(0, num(item.repairTime)) * 10);
    },

    applyMultiItemHeal(itemId: number, count: number) {
      const item = c.items.get(itemId);
      if (!item) return;
      healLocal(num(item.healthReward) * Math.max(1, finite(count) ? count : 1), false, 0);
    },

    applyNetRepairToTarget(targetId: number, itemId: number) {
      const p = byId(targetId);
      if (!p) return;
      const time = Math.max(0, num(c.items.get(itemId)?.repairTime)) * 10;
      p._repairGlowUntil = w.nowMs + Math.max(REPAIR_GLOW_MS, time);
    },

    /** Remembers a repair use so that the following rise of hit points shows as a heal; (user, item) names no target. */
    noteNetRepairUse(userId: number, targetOrItem: number, itemId?: number) {
      const [target, item] = itemId === undefined ? [-1, targetOrItem] : [targetOrItem, itemId];
      if (![userId, target, item].every(finite)) return;
      const time = Math.max(0, num(c.items.get(item)?.repairTime)) * 10;
      uses.push({ user: userId, target, itemId: item, untilMs: w.nowMs + time + REPAIR_USE_GRACE_MS });
      if (uses.length > MAX_REPAIR_USES) uses.splice(0, uses.length - MAX_REPAIR_USES);
    },
    /**
     * Whether a remembered repair use explains a rise of a remote player's hit points: the player used it or was
     * its target, or stands within the item's repair distance of its user.
     */
    explainsRepairRise(p: NetPlayer): boolean {
      return uses.some((u) => {
        if (u.untilMs <= w.nowMs) return false;
        if (u.user === p.netPlayerId || u.target === p.netPlayerId) return true;
        const user = byId(u.user);
        const reach = Math.abs(num(c.items.get(u.itemId)?.repairDistance));
        return user !== undefined && reach > 0 && Math.hypot(user.body.x - p.body.x, user.body.y - p.body.y) <= reach;
      });
    },
    /** Green numbers over the healed player; a rise above 10 % of its maximum also glows. */
    showRepairRise(p: NetPlayer & RemoteExtras, hp: number) {
      recordDamageNumber(c.numbers, { target: rs.players.indexOf(p), x: p.body.x, y: p.body.y, healed: hp, maxHp: p.maxHp, maxEnergy: p.maxEnergy }, w.nowMs);
      if (hp > p.maxHp * 0.1) p._repairGlowUntil = Math.max(p._repairGlowUntil ?? 0, w.nowMs + REPAIR_GLOW_MS);
    },
    /** The repair uses still remembered. */
    getNetRepairUses: () => uses.filter((u) => u.untilMs > w.nowMs).map((u) => ({ ...u })),

    setNetPlayerBanner(netId: number, key: string) {
      const p = byId(netId);
      if (p && typeof key === "string") p.bannerKey = key;
    },

    /** A remote player now drives another vehicle: hit points, energy and motion follow the new record. */
    changeNetPlayerVehicle(netId: number, vehicleType: number) {
      const p = byId(netId);
      if (!p || !Number.isInteger(vehicleType)) return;
      spawnNetPlayer(rs, env, netId, p.name, p.team, p._netTeamId, vehicleType);
    },
  };
}
