import { describe, expect, it } from "vitest";
import type { BotWeaponState } from "./botTypes";
import { botLoadout, fireAllowed, stepFireCycle, switchSlot, wantedSlot, type BotSlot, type BotWeaponInfo } from "./botWeapons";

const info = (over: Partial<BotWeaponInfo> = {}): BotWeaponInfo => ({ itemId: 1, fireDelay: 10, prefireDelay: 0, clip: 0, reloadMs: 500, speed: 4, range: 400, category: "direct", movementCancelsPrefire: false, ...over });
const slot = (over: Partial<BotWeaponInfo> = {}, range: Partial<BotSlot> = {}): BotSlot => ({ weaponId: over.itemId ?? 1, minRange: 0, maxRange: 9999, priority: 1, info: info(over), ...range });
const state = (): BotWeaponState => ({ slot: 0, clips: [], cycle: "idle", cycleUntil: 0, lastShotAt: -Infinity, lastSlotChange: -Infinity, targetKey: "" });
const fire = (now: number, canFire = true) => ({ now, canFire, enemyDistance: 100, mode: "manual" as const, slotCount: 1 });

describe("bot weapons", () => {
  it("the loadout leaves out banned and unknown weapons", () => {
    const l = botLoadout([{ weaponId: 1, minRange: 0, maxRange: 1, priority: 1 }, { weaponId: 2, minRange: 0, maxRange: 1, priority: 1 }, { weaponId: 3, minRange: 0, maxRange: 1, priority: 1 }], [2], (id) => (id === 3 ? null : info({ itemId: id })));
    expect(l.map((s) => s.weaponId)).toEqual([1]);
  });

  it("fires on its interval, at most 2 shots a frame, reloads an empty clip", () => {
    const st = state();
    const s = slot({ fireDelay: 10, clip: 3, reloadMs: 500 });
    expect(stepFireCycle(st, s, fire(0))).toBe(1);
    expect(stepFireCycle(st, s, fire(50))).toBe(0);
    expect(stepFireCycle(st, s, fire(100))).toBe(1);
    expect(stepFireCycle(st, s, fire(300))).toBe(1);
    expect(st.cycle).toBe("reloading");
    expect(stepFireCycle(st, s, fire(799))).toBe(0);
    stepFireCycle(st, s, fire(800));
    expect(st.clips[0]).toBe(3);
    const fast = state();
    const f = slot({ fireDelay: 1 });
    stepFireCycle(fast, f, fire(0));
    expect(stepFireCycle(fast, f, fire(20))).toBe(2);
    expect(stepFireCycle(fast, f, fire(500))).toBe(1);
  });

  it("a prefire delay waits max(prefire, interval) before the first shot; a far enemy drops it", () => {
    const st = state();
    const s = slot({ prefireDelay: 30, fireDelay: 10 });
    expect(stepFireCycle(st, s, fire(0))).toBe(0);
    expect(st.cycle).toBe("prefiring");
    expect(stepFireCycle(st, s, fire(299))).toBe(0);
    expect(stepFireCycle(st, s, fire(300))).toBe(1);
    const far = state();
    stepFireCycle(far, s, fire(0));
    stepFireCycle(far, s, { ...fire(10), enemyDistance: 1201 });
    expect(far.cycle).toBe("idle");
  });

  it("cycle mode moves to the next slot after a reload", () => {
    const st = state();
    const s = slot({ clip: 1, reloadMs: 100 });
    stepFireCycle(st, s, { ...fire(0), mode: "cycle", slotCount: 2 });
    stepFireCycle(st, s, { ...fire(100), mode: "cycle", slotCount: 2 });
    expect(st.slot).toBe(1);
  });

  it.each([
    ["manual keeps the slot", "manual", 300, 1],
    ["range takes the lowest priority slot holding the distance", "range", 300, 2],
    ["range without a target takes the longest reach", "range", Infinity, 0],
    ["tactical takes the largest clip", "tactical", 300, 2],
  ] as const)("%s", (_n, mode, d, want) => {
    const slots = [slot({ range: 900 }, { minRange: 500, maxRange: 900 }), slot({ range: 300, clip: 5 }, { maxRange: 400, priority: 5 }), slot({ range: 200, clip: 8 }, { maxRange: 400, priority: 2 })];
    const st = { ...state(), slot: 1 };
    expect(wantedSlot(mode, slots, st, d, false)).toBe(want);
  });

  it("a grenade sequence takes the first grenade slot; slots change at most every 800 ms", () => {
    const slots = [slot(), slot({ category: "grenade" })];
    expect(wantedSlot("manual", slots, state(), 100, true)).toBe(1);
    const st = state();
    expect(switchSlot(st, 1, 1000)).toBe(true);
    expect(switchSlot(st, 0, 1799)).toBe(false);
    expect(switchSlot(st, 0, 1800)).toBe(true);
  });

  it.each([
    [700, 400, 0, true, false, true],
    [721, 400, 0, true, false, false],
    [100, 400, 1.6, true, false, false],
    [100, 400, 0, false, false, false],
    [100, 400, 0, false, true, true],
  ])("fire at d %d range %d off %d clear %s grenade %s: %s", (d, range, off, clear, grenade, want) => {
    expect(fireAllowed(d, range, off, clear, grenade)).toBe(want);
  });
});
