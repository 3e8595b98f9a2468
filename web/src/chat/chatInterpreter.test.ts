import { describe, expect, it, vi } from "vitest";
import { createChatInterpreter, type ChatEnv } from "./chatInterpreter";
import { AwayState } from "./chatRouting";
import { createChatStore } from "./chatStore";

function env(inZone: boolean, over: Partial<ChatEnv> = {}) {
  let channels: string[] = [];
  let alias = "Ace";
  const e: ChatEnv = {
    store: createChatStore(null),
    alias: () => alias,
    setAlias: (a) => (alias = a),
    variables: () => ({ x: 0, y: 0, direction: 0, speed: 0, alias }),
    channels: () => channels,
    setChannels: (c) => (channels = c),
    inZone: () => inZone,
    sendChat: vi.fn(async () => undefined),
    away: new AwayState(),
    toggleSpectator: () => "Spectator mode ON",
    ...over,
  };
  const lines = () => e.store.getState().messages.map((m) => m.message);
  return { e, submit: createChatInterpreter(e), lines };
}

describe("chat interpreter", () => {
  it("answers ?buy, ?sell and ?drop through the item store even while connected; the wipes go to the server", () => {
    const buy = vi.fn(() => ["Rocket: clamped to 1 (zone max 2)"]);
    const items = {
      items: () => [{ _rawValues: [], itemType: 6, version: 1, id: 4, name: "Rocket", maxAllowed: 2 }],
      held: () => 1,
      buy,
      sell: vi.fn(() => []),
      drop: vi.fn(() => []),
      spectating: () => false,
      wipeInventory: vi.fn(),
      wipeScore: vi.fn(),
    };
    const online = env(true, { items });
    online.submit("?buy rocket:3");
    online.submit("?wipeinventory");
    expect(buy).toHaveBeenCalledWith(expect.objectContaining({ id: 4 }), 3);
    expect(online.e.sendChat).toHaveBeenCalledTimes(1);
    expect(online.e.sendChat).toHaveBeenCalledWith("?wipeinventory", 0, "", 0);
    expect(online.lines()).toContain("Rocket: clamped to 1 (zone max 2)");
    const offline = env(false, { items });
    offline.submit("?wipeinventory");
    expect(items.wipeInventory).toHaveBeenCalledTimes(1);
    const bare = env(false);
    bare.submit("?sell x");
    expect(bare.lines()).toEqual(["Ace> ?sell x", "?sell is not available here"]);
  });

  it("forwards ?team and ?spec while connected and answers them locally offline", () => {
    const online = env(true);
    online.submit("?team");
    online.submit("?spec");
    expect(online.e.sendChat).toHaveBeenCalledWith("?team", 0, "", 0);
    expect(online.e.sendChat).toHaveBeenCalledWith("?spec", 0, "", 0);
    const offline = env(false);
    offline.submit("?spec");
    expect(offline.e.sendChat).not.toHaveBeenCalled();
    expect(offline.lines()).toEqual(["Ace> ?spec", "Spectator mode ON"]);
  });

  it("answers ?follow and ?lock (with its aliases) here even while connected", () => {
    const { e, submit, lines } = env(true, { follow: () => "Following Bob", toggleLock: () => "Target lock OFF" });
    submit("?follow");
    submit("?targetlock");
    submit("?autoaim");
    expect(e.sendChat).not.toHaveBeenCalled();
    expect(lines().filter((l) => !l.startsWith("Ace>"))).toEqual(["Following Bob", "Target lock OFF", "Target lock OFF"]);
  });

  it("sends a moderator line the playground does not answer, and keeps one it answers", () => {
    const moderator = vi.fn((line: string) => line.startsWith("*unspec"));
    const { e, submit } = env(true, { moderator });
    submit("*unspec");
    submit(":Bob:*kill");
    expect(moderator).toHaveBeenCalledWith("*kill", "Bob");
    expect(e.sendChat).toHaveBeenCalledTimes(1);
    expect(e.sendChat).toHaveBeenCalledWith(":Bob:*kill", 0, "", 0);
  });

  it("refuses an alias of 25 characters and takes one of 24", () => {
    const { submit, lines } = env(false);
    submit(`?alias ${"x".repeat(25)}`);
    expect(lines().slice(-2)).toEqual(["Alias: Ace", "Usage: ?alias <name> (1-24 characters)"]);
    submit(`?alias ${"y".repeat(24)}`);
    expect(lines().at(-1)).toBe(`Alias changed to ${"y".repeat(24)}`);
  });

  it("sends channel changes to the server and routes ; lines to the channel", () => {
    const { e, submit } = env(true);
    submit("?chatadd Alpha");
    submit("?chatadd beta");
    expect(e.sendChat).toHaveBeenLastCalledWith("?chat alpha,beta", 0, "", 0);
    submit(";2;hi");
    expect(e.sendChat).toHaveBeenLastCalledWith("hi", 6, "beta", 0);
    submit("?chat off");
    expect(e.sendChat).toHaveBeenLastCalledWith("?chat off", 0, "", 0);
  });

  it("answers usage lines for bad values and unknown commands offline", () => {
    const setVolume = vi.fn();
    const { submit, lines } = env(false, { setVolume });
    submit("?volume 150");
    submit("?nosuch");
    expect(lines().filter((l) => !l.startsWith("Ace>"))).toEqual(["Usage: ?volume <0-100>", "Unknown command: ?nosuch"]);
    expect(setVolume).not.toHaveBeenCalled();
  });

  it("saves the history and macros under plain names in the data folder and loads macros back", async () => {
    const files = new Map<string, string>([["/data/chathistory.txt", "old"]]);
    const dataFolder = async () => ({
      dir: "/data",
      exists: async (p: string) => files.has(p),
      readText: async (p: string) => files.get(p) ?? "",
      writeText: async (p: string, t: string) => void files.set(p, t),
      confirm: async () => false,
    });
    let macros: string[] = Array.from({ length: 24 }, (_, i) => (i === 0 ? "?away" : ""));
    const { submit, lines } = env(false, { dataFolder, macroTexts: () => macros, setMacroTexts: (t) => (macros = t) });
    const settle = () => new Promise((r) => setTimeout(r, 0));
    for (const line of ["?savehistory", "?savehistory ../../etc/x", "?savemacro mine"]) {
      submit(line);
      await settle();
    }
    expect(files.get("/data/chathistory.txt")).toBe("old");
    expect(files.get("/data/mine.mc0")?.split("\n")[0]).toBe("?away");
    macros = [];
    submit("?loadmacro mine");
    await settle();
    expect(macros[0]).toBe("?away");
    expect(lines().filter((l) => !l.startsWith("Ace>"))).toEqual([
      "Not saved: chathistory.txt already exists",
      '"../../etc/x" is not a plain file name (no folders allowed)',
      "Saved macros to /data/mine.mc0",
      "Loaded macros from /data/mine.mc0",
    ]);
  });

  it("answers server-only commands offline and forwards them while connected", () => {
    const offline = env(false, { variables: () => ({ x: 1600, y: 320, direction: 0, speed: 0, alias: "Ace", energy: 10.7, health: 4.2 }) });
    for (const line of ["?summon bob", "?go duel", "?pos", "?hp"]) offline.submit(line);
    expect(offline.lines().filter((l) => !l.startsWith("Ace>"))).toEqual([
      "?summon requires server connection (not available in playground)",
      "Arena switching not available in playground",
      "Position: 100,20 (tiles)  1600,320 (px)",
      "Energy: 10  Health: 5",
    ]);
    const online = env(true);
    online.submit("?summon bob");
    online.submit("?go duel");
    expect(online.e.sendChat).toHaveBeenCalledWith("?summon bob", 0, "", 0);
    expect(online.e.sendChat).toHaveBeenCalledWith("?go duel", 0, "", 0);
  });

  it("lists macro files with an optional filter", async () => {
    const { submit, lines } = env(false, { listMacroFiles: async () => ["b.mc1", "a.mc0", "team.mc2"] });
    const settle = () => new Promise((r) => setTimeout(r, 0));
    for (const line of ["?macrolist", "?macrolist TEAM", "?macrolist zzz"]) {
      submit(line);
      await settle();
    }
    expect(lines().filter((l) => !l.startsWith("Ace>"))).toEqual([
      "Macro files (3):", "a.mc0", "b.mc1", "team.mc2", "Macro files (1):", "team.mc2", "No macro files matching zzz",
    ]);
  });
});
