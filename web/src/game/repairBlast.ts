// Repair explosions: a blast of a repair item (or of an item whose explosion or repair item is one)
// heals the owner's side around it. Local targets take the heal; remote players only glow, since the
// zone owns their hit points; the other side is never healed.
import { ItemType } from "../formats/itm";
import { repairAmount } from "./combatRules";
import { isoDistSq, LOCAL_PLAYER, sideOfOwner, type HitTarget } from "./hitDetection";

type Fields = Record<string, unknown>;

/** How long a repaired ally glows at least. */
export const REPAIR_GLOW_MS = 2000;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** The repair item a blast of `item` applies: the item itself, else its explosion or repair item; null when none is a repair. */
export function repairOfBlast(item: Fields, items: (id: number) => Fields | undefined): Fields | null {
  if (item.itemType === ItemType.Repair) return item;
  for (const id of [num(item.explodeItem), num(item.repairItemId)]) {
    const inner = id > 0 ? items(id) : undefined;
    if (inner?.itemType === ItemType.Repair) return inner;
  }
  return null;
}

export interface RepairBlast {
  x: number;
  y: number;
  owner: string;
  ownerNetTeamId: number;
  /** The dummy hit directly (-1 none) and whether the local player was. */
  directHitIdx: number;
  directHitPlayer: boolean;
  /** A remote repair that names its target: the local player is healed only when named. */
  namesOtherThanLocal?: boolean;
}

export interface RepairHeal {
  target: HitTarget;
  /** Hit points, or energy for a repair of type 2. */
  amount: number;
  energy: boolean;
  /** Spread over this many ms; 0 = at once. */
  overMs: number;
  /** A remote player: shown glowing, not healed. */
  glowOnly: boolean;
}

const sameSide = (blast: RepairBlast, t: HitTarget) =>
  blast.ownerNetTeamId >= 0 && t.netTeamId >= 0 ? blast.ownerNetTeamId === t.netTeamId : sideOfOwner(blast.owner) === t.side;

/** Who a repair blast heals: living targets of the owner's side, hit directly or within |`repairDistance`| beyond their trigger radius. */
export function repairBlastHeals(blast: RepairBlast, repair: Fields, targets: readonly HitTarget[]): RepairHeal[] {
  const reach = Math.abs(num(repair.repairDistance));
  const energy = num(repair.repairType) === 2;
  const overMs = Math.max(0, num(repair.repairTime)) * 10;
  const out: RepairHeal[] = [];
  for (const t of targets) {
    if (!t.state.alive || !sameSide(blast, t)) continue;
    const local = t.idx === LOCAL_PLAYER;
    if (local && blast.namesOtherThanLocal) continue;
    const direct = local ? blast.directHitPlayer : t.idx === blast.directHitIdx;
    const beyondHull = Math.max(0, Math.sqrt(isoDistSq(blast.x, blast.y, t.x, t.y)) - Math.max(0, num(t.vehicle?.triggerRadius)));
    if (!direct && !(reach > 0 && beyondHull <= reach)) continue;
    const amount = repairAmount(repair, energy ? t.state.maxEnergy : t.state.maxHp);
    if (!(amount > 0)) continue;
    out.push({ target: t, amount, energy, overMs, glowOnly: t.isRemote });
  }
  return out;
}
