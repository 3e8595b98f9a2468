// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ActionCountdown } from "../views/playground/actionCountdown";
import { playgroundZoneSettingsOf as readZoneSettings, terrainDelays } from "./zoneSettings";

describe("zone settings", () => {
  it.each([
    ["two teams", "[TeamInfo0]\nName=Red\n[TeamInfo3]\nName=Blue\n[TeamInfo4]\nName=Green\n", ["Red", "Blue"]],
    ["one team", "[TEAMINFO0]\nname=Red\n", ["Red", "Collective Evil"]],
    ["no teams", "[TeamInfo0]\n", ["Titan Militia", "Collective Evil"]],
  ])("names the sides with %s", (_, cfg, sides) => {
    expect(readZoneSettings(cfg).sides).toEqual(sides);
  });

  it("reads terrain delays, named arenas and play values, with defaults for missing or bad numbers", () => {
    const s = readZoneSettings(
      "[Terrain2]\nQuitDelaySecs=5\nGoToSpecDelaySecs = 3\nChangeArenaDelaySecs=x\nSafety=1\nHealthRate=-500\n[Terrain3]\nSafety=2\n[NamedArena1]\nName=Duel\n" +
        "[Arena]\nItemPickupDistance=64\n[Soul]\nWeightStopMax=900\n[Event]\nExitSpectatorMode=warp 1\nKilledByEnemy=warp=2\n[TeamInfo1]\n",
    );
    expect(terrainDelays(s, 2)).toEqual({ quitDelaySecs: 5, goToSpecDelaySecs: 3, changeArenaDelaySecs: 0 });
    expect(s.terrains.map((t) => t.safety).indexOf(true)).toBe(2);
    expect([s.terrains[2].healthRate, s.terrains[3].safety]).toEqual([-500, false]);
    expect(terrainDelays(s, 16)).toEqual({ quitDelaySecs: 0, goToSpecDelaySecs: 0, changeArenaDelaySecs: 0 });
    expect(s.namedArenas).toEqual(["Duel"]);
    expect(s.teams).toEqual([]);
    expect(s).toMatchObject({ itemPickupDistance: 64, weightStopMax: 900, warpDamageIgnoreTime: 100, hitTriggerDelay: 200, exitSpectatorMode: "warp 1", killedByEnemy: "warp=2" });
  });
});

describe("action countdown", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  const make = () => {
    const shown: (string | null)[] = [];
    const c = new ActionCountdown({ setInterval: (fn, ms) => setInterval(fn, ms), clearInterval: (h) => clearInterval(h as number) }, (t) => shown.push(t));
    return { c, shown };
  };

  it("runs a delay of 0 at once", () => {
    const { c, shown } = make();
    const action = vi.fn();
    expect(c.start("Quit", 0, action)).toBe("ran");
    expect(action).toHaveBeenCalledOnce();
    expect(shown).toEqual([]);
  });

  it("counts down once a second and runs the action at 0", () => {
    const { c, shown } = make();
    const action = vi.fn();
    c.start("Go to Spectator", 3, action);
    vi.advanceTimersByTime(2999);
    expect(action).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(action).toHaveBeenCalledOnce();
    expect(shown).toEqual([
      "Go to Spectator in 3s... (press again to cancel)",
      "Go to Spectator in 2s... (press again to cancel)",
      "Go to Spectator in 1s... (press again to cancel)",
      null,
    ]);
    expect(c.active).toBeNull();
  });

  it("cancels when the same action is asked again, and another action replaces it", () => {
    const { c } = make();
    const quit = vi.fn();
    const spec = vi.fn();
    c.start("Quit", 2, quit);
    expect(c.start("Quit", 2, quit)).toBe("cancelled");
    c.start("Quit", 2, quit);
    c.start("Go to Spectator", 1, spec);
    vi.advanceTimersByTime(5000);
    expect(quit).not.toHaveBeenCalled();
    expect(spec).toHaveBeenCalledOnce();
  });
});
