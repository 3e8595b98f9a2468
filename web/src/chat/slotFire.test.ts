import { beforeEach, describe, expect, it } from "vitest";
import { ItemType, type Item } from "../formats/itm";
import { keyBindingStore } from "../keys/keyBindingStore";
import { useInventoryStore } from "../stores/useGameStores";
import type { GameHandle } from "../play/gameHandle";
import { fireWeaponSlot, type SlotFireContext } from "../play/playgroundPlayerEnv";

const items = [
  { id: 1, itemType: ItemType.Repair, name: "Medkit" },
  { id: 2, itemType: ItemType.Control, name: "Hack", controlDistance: 50 },
] as unknown as Item[];

function fakeGame(structureAt: number | null) {
  const calls: unknown[][] = [];
  const game = {
    getHudData: () => ({ x: 100, y: 200, direction: 12 }),
    getControlTargetNear: (x: number, y: number, d: number) => (calls.push(["near", x, y, d]), structureAt === null ? null : { netVehicleId: structureAt }),
    setItem: (id: number) => void calls.push(["item", id]),
    setFireHeld: (held: boolean) => void calls.push(["fire", held]),
  } as unknown as GameHandle;
  return { game, calls };
}

function context(connected: boolean) {
  const said: string[] = [];
  const uses: number[][] = [];
  const frames: (() => void)[] = [];
  const ctx: SlotFireContext = {
    items: () => items,
    connected: () => connected,
    say: (t) => void said.push(t),
    useOnTarget: (...args) => void uses.push(args),
    afterFrame: (fn) => void frames.push(fn),
  };
  return { ctx, said, uses, frames };
}

beforeEach(() => {
  useInventoryStore.getState().clearInventory();
  useInventoryStore.getState().setInventoryQuantity(1, 3);
  useInventoryStore.getState().setInventoryQuantity(2, 1);
  const slots = keyBindingStore().getState().weaponSlots.map((s) => ({ ...s, itemId: null as number | null, backupIds: [] }));
  slots[0] = { ...slots[0], itemId: 1 };
  slots[1] = { ...slots[1], itemId: 2 };
  keyBindingStore().setState({ weaponSlots: slots });
});

describe("slot keys of single-use items", () => {
  it("fires a repair item once per press: the fire is let go after a frame and the release does not fire again", () => {
    const { game, calls } = fakeGame(null);
    const c = context(false);
    fireWeaponSlot(game, 1, true, c.ctx);
    expect(calls).toEqual([["item", 1], ["fire", true]]);
    c.frames.splice(0).forEach((f) => f());
    fireWeaponSlot(game, 1, false, c.ctx);
    expect(calls.slice(2)).toEqual([["fire", false], ["fire", false]]);
  });

  it("uses a control item on the nearest structure in its distance online, and says why not otherwise", () => {
    const online = context(true);
    const found = fakeGame(9);
    fireWeaponSlot(found.game, 2, true, online.ctx);
    expect(found.calls).toEqual([["near", 100, 200, 50]]);
    expect(online.uses).toEqual([[2, 100, 200, 12, 9]]);

    fireWeaponSlot(fakeGame(null).game, 2, true, online.ctx);
    const offline = context(false);
    fireWeaponSlot(fakeGame(9).game, 2, true, offline.ctx);
    expect([...online.said, ...offline.said]).toEqual(["No structure in range to control", "Control items need a server game"]);
    expect(offline.uses).toEqual([]);
  });
});
