import { describe, expect, it } from "vitest";
import { accelerators, entryForKey, hoverFacts, playerRowMenu } from "./playerRowMenu";

describe("player list row menu", () => {
  it("offers Move to only for own bots, toggles Ignore, and gives every entry its own letter", () => {
    const bot = playerRowMenu({ ownBot: true, otherSide: "Collective Evil", ignored: false });
    expect(bot.map((e) => e.text)).toEqual(["Move to Collective Evil", "Private Message", "Follow", "Spectate", "Mark", "Ignore", "View Info"]);
    expect(bot.map((e) => e.text[e.accelerator])).toEqual(["M", "P", "F", "S", "a", "I", "V"]);
    const remote = playerRowMenu({ ownBot: false, otherSide: "x", ignored: true });
    expect(remote.map((e) => e.text)).toEqual(["Private Message", "Follow", "Spectate", "Mark", "Unignore", "View Info"]);
    expect(remote.find((e) => e.action === "mark")!.accelerator).toBe(0);
    expect(entryForKey(bot, "A")?.action).toBe("mark");
    expect(entryForKey(bot, "m")?.action).toBe("move");
    expect(entryForKey(bot, "z")).toBeNull();
    expect(accelerators(["ab", "ba", "a"])).toEqual([0, 0, -1]);
  });

  it("takes a bot process's snapshot by alias before the body's values", () => {
    const snaps = [{ alias: "RoboOne", skill: "Sniper", hp: 80.4, energy: 12, ghost: true }];
    expect(hoverFacts("roboone", snaps, { skill: null, hp: 1, energy: 1, ghost: false })).toEqual({ name: "roboone", skill: "Sniper", hp: 80.4, energy: 12, ghost: true });
    expect(hoverFacts("Ann", snaps, { skill: "Medic", hp: 50, energy: 7, ghost: false })).toEqual({ name: "Ann", skill: "Medic", hp: 50, energy: 7, ghost: false });
    expect(hoverFacts("Ann", snaps, null)).toBeNull();
  });
});
