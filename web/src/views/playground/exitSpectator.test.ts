// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Vehicle } from "../../formats/veh";
import { EXIT_WARP_TRIES, offlineVehicle, runExitSpectatorEvents, type ExitSpectatorDeps } from "./exitSpectator";

function deps(warpAfter = 1) {
  const calls: string[] = [];
  let warpTries = 0;
  const d: ExitSpectatorDeps = {
    items: [{ id: 5, name: "Rifle" }, { id: 6, name: "Ammo" }],
    addItem: (id, n) => void calls.push(`add ${id}x${n}`),
    removeItem: (id, n) => void calls.push(`remove ${id}x${n}`),
    wipeInventory: () => void calls.push("wipe"),
    warpToGroup: (g) => {
      warpTries++;
      if (warpTries < warpAfter) return false;
      calls.push(`warp ${g}`);
      return true;
    },
    arenaMessage: (t) => void calls.push(`msg ${t}`),
    reset: () => void calls.push("reset"),
    setTimer: (fn, ms) => setTimeout(fn, ms),
  };
  return { d, calls, tries: () => warpTries };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("exit-spectator events", () => {
  it("runs the zone's actions and the vehicle's event strings it calls", () => {
    const { d, calls } = deps();
    const vehicle = { eventString1: "wipeinv,msg=Armed" } as unknown as Vehicle;
    const ran = runExitSpectatorEvents("warp=2, addinv=rifle:3,removeinv=AMMO,, vehicleevent1,reset", vehicle, d);
    expect(ran).toBe(true);
    expect(calls).toEqual(["warp 2", "add 5x3", "remove 6x1", "reset", "wipe", "msg Armed"]);
  });

  it("does nothing without an event string, and skips unknown item names", () => {
    const { d, calls } = deps();
    expect(runExitSpectatorEvents("", null, d)).toBe(false);
    expect(runExitSpectatorEvents(undefined, null, d)).toBe(false);
    runExitSpectatorEvents("addinv=Nothing:1", null, d);
    expect(calls).toEqual([]);
  });

  it("retries a warp every 100 ms until it succeeds, at most 30 times", () => {
    const late = deps(4);
    runExitSpectatorEvents("warp=3", null, late.d);
    vi.advanceTimersByTime(299);
    expect(late.calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(late.calls).toEqual(["warp 3"]);

    const never = deps(Infinity);
    runExitSpectatorEvents("warp=3", null, never.d);
    vi.advanceTimersByTime(10000);
    expect(never.tries()).toBe(EXIT_WARP_TRIES);
  });
});

describe("the player's vehicle offline", () => {
  const veh = (id: number) => ({ id, name: `V${id}`, eventString1: `msg=from ${id}` }) as unknown as Vehicle;
  const vehicles = [veh(2), veh(7)];
  it.each([
    ["the driven zone vehicle", { id: 7 }, [{ defaultVehicleId: 2 }], 7],
    ["the first class naming a zone vehicle", { id: undefined }, [{ defaultVehicleId: -1 }, { defaultVehicleId: 9 }, { defaultVehicleId: 2 }], 2],
    ["none", null, [{ defaultVehicleId: 0 }], null],
  ] as const)("%s", (_name, driven, classes, id) => {
    expect(offlineVehicle(driven, vehicles, classes)?.id ?? null).toBe(id);
  });

  it("its event strings are expanded when the zone's string calls them", () => {
    const { d, calls } = deps();
    runExitSpectatorEvents("vehicleevent1", offlineVehicle({ id: 7 }, vehicles, []), d);
    expect(calls).toEqual(["msg from 7"]);
  });
});
