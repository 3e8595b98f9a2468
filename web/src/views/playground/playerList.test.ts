import { describe, expect, it } from "vitest";
import { defaultKeyboardBindings } from "../../keys/keyBindings";
import { followCommand, type SpectatorCommandEnv } from "./spectatorCommands";
import { playerListStep, playerRows, selectedKey, spectateRow, stepSelection, type BodyLike, type RosterLike } from "./playerList";

const bot = (name: string): BodyLike => ({ name, team: "enemy", alive: true, isNetPlayer: false, netPlayerId: -1 });
const remote = (id: number, name = `body${id}`): BodyLike => ({ name, team: "player", alive: true, isNetPlayer: true, netPlayerId: id });
const net = (alias: string, over: Partial<RosterLike> = {}): RosterLike => ({ alias, teamName: "Red", isBot: false, isSpectating: false, ...over });

describe("player list rows", () => {
  it("lists bodies in strip order, then roster players without a body; never the own player or body-less bots", () => {
    const roster = new Map<number, RosterLike>([
      [7, net("Ann")],
      [3, net("Self")],
      [9, net("Zed", { isSpectating: true })],
      [5, net("Bob")],
      [11, net("Botty", { isBot: true })],
    ]);
    const rows = playerRows([bot("Dummy 1"), remote(7), null, remote(3), remote(7)], roster, 3);
    expect(rows.map((r) => [r.key, r.name, r.team, r.netId, r.index, r.alive])).toEqual([
      ["b0", "Dummy 1", "enemy", null, 0, true],
      ["n7", "Ann", "Red", 7, 1, true],
      ["n5", "Bob", "Red", 5, null, true],
      ["n9", "Zed", "Red", 9, null, false],
    ]);
  });
});

describe("PgUp/PgDn selection", () => {
  const rows = playerRows([bot("A"), bot("B"), remote(4, "C")], new Map(), null);
  it.each([
    [null, 1, "b0"],
    [null, -1, "n4"],
    ["b0", 1, "b1"],
    ["b1", -1, "b0"],
    ["b0", -1, "b0"],
    ["n4", 1, "n4"],
    ["gone", 1, "b0"],
  ])("from %s by %i selects %s", (from, step, to) => {
    expect(stepSelection(rows, from, step)?.key).toBe(to);
  });

  it("selects nothing in an empty list", () => {
    expect(stepSelection([], null, 1)).toBeNull();
  });

  it("finds the selected row from the online pick first, then the strip index", () => {
    expect(selectedKey(rows, 4, 0)).toBe("n4");
    expect(selectedKey(rows, null, 1)).toBe("b1");
    expect(selectedKey(rows, null, 8)).toBeNull();
  });

  it("reads the keys from the bindings: plain PgUp/PgDn only (Shift scrolls messages, Alt moves the inventory)", () => {
    const bindings = defaultKeyboardBindings();
    const key = (code: string, mods: Partial<{ shiftKey: boolean; altKey: boolean }> = {}) =>
      playerListStep(bindings, { code, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false, ...mods });
    expect([key("PageUp"), key("PageDown"), key("PageUp", { shiftKey: true }), key("PageDown", { altKey: true }), key("KeyQ")]).toEqual([-1, 1, 0, 0, 0]);
  });
});

describe("the row's Spectate", () => {
  const calls: unknown[] = [];
  const targets = (connected: boolean) => ({
    connected: () => connected,
    requestSpectate: (id: number) => void calls.push(["request", id]),
    followIndex: (i: number) => void calls.push(["follow", i]),
  });
  it("asks the server for a remote player online, follows the body otherwise, refuses a body-less row offline", () => {
    const rows = playerRows([bot("A"), remote(4)], new Map([[6, net("Far")]]), null);
    calls.length = 0;
    expect(spectateRow(rows[1], targets(true))).toBe(true);
    expect(spectateRow(rows[1], targets(false))).toBe(true);
    expect(spectateRow(rows[0], targets(true))).toBe(true);
    expect(spectateRow(rows[2], targets(false))).toBe(false);
    expect(calls).toEqual([["request", 4], ["follow", 1], ["follow", 0]]);
  });

  it("lets ?follow act on the player picked with PgDn", () => {
    const rows = playerRows([remote(4, "Ann")], new Map(), null);
    const picked = stepSelection(rows, null, 1)!;
    const requested: number[] = [];
    const env = {
      connected: () => true,
      spectating: () => true,
      following: () => false,
      selected: () => ({ name: picked.name, netId: picked.netId, index: picked.index }),
      requestSpectate: (id: number) => void requested.push(id),
    } as unknown as SpectatorCommandEnv;
    expect(followCommand(env)).toBe("Following Ann");
    expect(requested).toEqual([4]);
  });
});
