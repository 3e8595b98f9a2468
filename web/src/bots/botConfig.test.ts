import { describe, expect, it } from "vitest";
import { botConfigFor, rosterSlotOf, roundFormatCommands, type StartSpec } from "./botConfig";

const startOf = (preset: string, extra: Partial<StartSpec> = {}): StartSpec => ({
  addr: "127.0.0.1:5000",
  serverXmlPath: "C:/srv/server.xml",
  preset,
  bots: [],
  staggerMs: 1000,
  loginHoldMs: 0,
  arena: "",
  sayThoughts: true,
  rosterSize: 10,
  tripleThreat: null,
  hostSeat: 0,
  ...extra,
});
const seat = (globalSeat: number) => ({ alias: `Bot${globalSeat + 1}`, bindAddr: `127.0.0.${globalSeat + 2}`, botIndex: globalSeat % 6, globalSeat });
const quiet = { log: () => {} };

describe("round-format commands", () => {
  it.each([
    [{ mode: "random", scramble: true, rounds: 5, authPassword: " pw " }, ["*auth pw", "*ac random s 5"]],
    [{ mode: "random", scramble: false, rounds: 0, authPassword: "" }, ["*ac random"]],
    [{ mode: "bo5", scramble: true, rounds: 7 }, ["*ac bo5 s"]],
  ])("%j -> %j", (options, expected) => expect(roundFormatCommands(options)).toEqual(expected));
});

describe("offense/defense roster", () => {
  it("gives small rosters one side list and larger ones each mirrored entry twice in a row", () => {
    const small = Array.from({ length: 10 }, (_, s) => rosterSlotOf(10, s));
    expect(small.map((s) => s.className)).toEqual(["Field Medic", "Squad Leader", "Combat Engineer", "Heavy Weapons", "Heavy Weapons", ...Array(5).fill("Morvask")]);
    expect(small.filter((s) => s.summoner).map((s) => s.className)).toEqual(["Squad Leader"]);
    expect(rosterSlotOf(10, 11)).toEqual(small[1]);
    const large = Array.from({ length: 20 }, (_, s) => rosterSlotOf(20, s).className);
    expect(large).toEqual([
      ...Array(2).fill("Field Medic"),
      ...Array(2).fill("Combat Engineer"),
      ...Array(2).fill("Heavy Weapons"),
      ...Array(4).fill("Morvask"),
      ...Array(2).fill("Squad Leader"),
      ...Array(2).fill("Heavy Weapons"),
      ...Array(6).fill("Morvask"),
    ]);
    expect(rosterSlotOf(12, 11)).toMatchObject({ className: "Squad Leader", role: "anchor", summoner: true, side: "offense" });
  });
});

describe("bot configuration per seat", () => {
  it("carries the seat, the start request and the preset's brain with the seat's aim skill", () => {
    const config = botConfigFor(startOf("arbiter-chaos", { arena: "Public1" }), seat(7), quiet);
    expect(config).toMatchObject({
      id: "Bot8",
      alias: "Bot8",
      proxyUrl: "native-udp",
      bindAddr: "127.0.0.9",
      ticket: "",
      arena: "Public1",
      controlHz: 10,
      autoSpawn: true,
      botIndex: 1,
      globalSeat: 7,
      serverPath: "C:/srv/server.xml",
      brain: { kind: "arbiter", name: "arbiter", options: { aimSkill: 0.8 } },
      dynamicSkill: true,
      randomBuilds: true,
      serverCommands: null,
    });
  });

  it("gives chaos bots the seat's personality and logs it; other presets have none", () => {
    const lines: string[] = [];
    const chaos = botConfigFor(startOf("arbiter-chaos"), seat(9), { log: (_, text) => lines.push(text) });
    expect(chaos.persona).toBe("sentinel");
    expect(chaos.brain.options.personality).toBe(chaos.personality);
    expect(lines).toEqual(["personality sentinel aggr=.29 caut=.53 team=.50 focus=.45 pat=.99"]);
    expect(botConfigFor(startOf("hunt"), seat(9), quiet)).toMatchObject({ persona: null, personality: null });
  });

  it("chooses the class source by preset", () => {
    const marine = { log: () => {}, classNames: () => ["Field Medic", "  marine "] };
    const cases: [string, number, typeof marine | typeof quiet, Partial<ReturnType<typeof botConfigFor>>][] = [
      ["ovd", 1, quiet, { skill: "Squad Leader", dynamicSkill: false, classComp: null, randomBuilds: false, compCoord: true }],
      ["usl", 0, quiet, { skill: null, dynamicSkill: false, classComp: "usl-meta", randomBuilds: true }],
      ["triple-threat", 0, marine, { skill: "  marine ", dynamicSkill: false, classComp: null }],
      ["triple-threat", 0, quiet, { skill: null, dynamicSkill: false, classComp: "usl-meta" }],
      ["hunt", 0, marine, { skill: null, dynamicSkill: true, classComp: null, ovd: null }],
    ];
    for (const [preset, globalSeat, context, expected] of cases) expect(botConfigFor(startOf(preset), seat(globalSeat), context)).toMatchObject(expected);
  });

  it("gives offense/defense bots their slot, side brains and mirroring above 10", () => {
    const config = botConfigFor(startOf("ovd", { rosterSize: 12 }), seat(11), quiet);
    expect(config.ovd).toEqual({ role: "anchor", summoner: true, adaptive: true, mirror: true });
    expect(config.brain).toMatchObject({ name: "idle", targets: "offense" });
    expect(config.ovdBrains?.offense).toMatchObject({ name: "sl-anchor", options: { combatRange: 500, arriveRadius: 1300, mirror: true, className: "Squad Leader" } });
    expect(config.ovdBrains?.defense).toMatchObject({ name: "anchor", options: { defendDepth: "flag", hybridDefending: false, mirror: true, className: "Squad Leader" } });
    const heavy = botConfigFor(startOf("ovd"), seat(3), quiet);
    expect(heavy.ovd?.mirror).toBe(false);
    expect(heavy.ovdBrains?.defense.options).toMatchObject({ defendDepth: "inner", hybridDefending: true, mirror: false, className: "Heavy Weapons" });
  });

  it("gives only the triple-threat host seat the round commands, and logs an unreadable zone", () => {
    const tripleThreat = { mode: "random", scramble: true, rounds: 5, botHosts: true, authPassword: "pw" };
    const lines: string[] = [];
    const failing = { log: (_: string, text: string) => lines.push(text), classNames: (): string[] => { throw new Error("server.xml missing"); } };
    expect(botConfigFor(startOf("triple-threat", { tripleThreat }), seat(0), failing).serverCommands).toEqual(["*auth pw", "*ac random s 5"]);
    expect(botConfigFor(startOf("triple-threat", { tripleThreat }), seat(1), quiet).serverCommands).toBeNull();
    expect(botConfigFor(startOf("triple-threat", { tripleThreat: { ...tripleThreat, botHosts: false } }), seat(0), quiet).serverCommands).toBeNull();
    expect(lines).toEqual(["could not resolve the Marine class (server.xml missing)"]);
  });

  it("refuses an unknown preset", () => {
    expect(() => botConfigFor(startOf("nonsense"), seat(0), quiet)).toThrow();
  });
});
