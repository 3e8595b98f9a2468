import { describe, expect, it } from "vitest";
import { ItemType } from "../formats/itm";
import { createCombatState } from "./combatRules";
import { LOCAL_PLAYER, type HitTarget } from "./hitDetection";
import { repairBlastHeals, repairOfBlast, type RepairBlast } from "./repairBlast";

const REPAIR = { id: 5, itemType: ItemType.Repair, repairPercent: 10, repairAmount: 5, repairDistance: -100, repairType: 0 };

function target(idx: number, x: number, side: "player" | "enemy", extra: Partial<HitTarget> = {}): HitTarget {
  const state = createCombatState(200, 80);
  return { idx, name: `t${idx}`, x, y: 0, side, netTeamId: -1, isRemote: false, vehicle: { triggerRadius: 10 }, state, bounty: 0, ...extra };
}

const blast = (extra: Partial<RepairBlast> = {}): RepairBlast => ({ x: 0, y: 0, owner: "player", ownerNetTeamId: -1, directHitIdx: -1, directHitPlayer: false, ...extra });

describe("repair blasts", () => {
  it("the repair applied: the item itself, else its explosion or repair item; none for other items", () => {
    const items = new Map<number, Record<string, unknown>>([[5, REPAIR]]);
    const get = (id: number) => items.get(id);
    expect(repairOfBlast(REPAIR, get)).toBe(REPAIR);
    expect(repairOfBlast({ itemType: ItemType.Projectile, explodeItem: 5 }, get)).toBe(REPAIR);
    expect(repairOfBlast({ itemType: ItemType.Projectile, repairItemId: 5 }, get)).toBe(REPAIR);
    expect(repairOfBlast({ itemType: ItemType.Projectile, explodeItem: 9 }, get)).toBeNull();
  });

  it("heals the owner's side within |repairDistance| beyond the hull or hit directly; remote players only glow; enemies never", () => {
    const targets = [
      target(0, 100, "player"), // 90 beyond its hull: inside
      target(1, 120, "player"), // 110 beyond: outside
      target(2, 50, "enemy"),
      target(3, 60, "player", { isRemote: true }),
      target(4, 500, "player"),
      target(LOCAL_PLAYER, 30, "player"),
    ];
    const heals = repairBlastHeals(blast({ directHitIdx: 4 }), REPAIR, targets);
    expect(heals.map((h) => [h.target.idx, h.amount, h.glowOnly])).toEqual([[0, 25, false], [3, 25, true], [4, 25, false], [LOCAL_PLAYER, 25, false]]);
  });

  it("energy repairs give energy of the maximum energy, over the repair time; the dead and a local player another target was named for are left out", () => {
    const energy = { ...REPAIR, repairType: 2, repairTime: 150 };
    const dead = target(0, 10, "player");
    dead.state.alive = false;
    const targets = [dead, target(1, 10, "player"), target(LOCAL_PLAYER, 10, "player")];
    const heals = repairBlastHeals(blast({ namesOtherThanLocal: true }), energy, targets);
    expect(heals).toEqual([expect.objectContaining({ target: targets[1], amount: 13, energy: true, overMs: 1500 })]);
  });

  it("sides compare by server team ids when both are known", () => {
    const mate = target(0, 10, "enemy", { netTeamId: 3 });
    const foe = target(1, 10, "player", { netTeamId: 4 });
    expect(repairBlastHeals(blast({ owner: "net", ownerNetTeamId: 3 }), REPAIR, [mate, foe]).map((h) => h.target)).toEqual([mate]);
  });
});
