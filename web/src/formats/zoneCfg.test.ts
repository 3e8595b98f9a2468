// @vitest-environment node
import { describe, expect, it } from "vitest";
import { parseNamedArenas, parseZoneSettings, readCfgSection, zoneSideNames } from "./zoneCfg";

const red = { r: 255, g: 0, b: 0 };
const green = { r: 0, g: 255, b: 0 };
const blue = { r: 0, g: 0, b: 255 };

describe("zone settings file", () => {
  it("reads a section from its bracketed name to the next line that begins with '['", () => {
    const lines = [
      "[ARENA]", "; comment", "# other", "", " FrequencyMax = 7 ", "=skipped", "noequals", "Dup=1", "dup=2",
      "  [Level]", "x=1", "[Arena]", "frequencymax=99",
    ];
    expect([...readCfgSection(lines, "Arena")]).toEqual([["frequencymax", "7"], ["dup", "1"]]);
    expect(readCfgSection(lines, "Level").get("x")).toBe("1");
    expect(readCfgSection(lines, "Missing").size).toBe(0);
  });

  it("gives every default for an empty file", () => {
    const s = parseZoneSettings("");
    expect(s).toMatchObject({
      lvl_file: "", lio_file: "", losTeamSharing: 0, starfieldGapNear: 250, starfieldGapFar: 350, teams: [],
      frequencyMax: 20, itemPickupDistance: 192, storeScreenExists: true, spectatorStore: false, teamKillsAllowed: true,
      specsSeeEnergy: true, friendlySeeEnergy: true, enemySeeEnergy: false, ceilingHeight: 4096, levelGravity: -25,
      energyShieldMode: 0, energyDefaultStart: -1, weightPrunePercentage: -1, warpDamageIgnoreTime: 100, hitTriggerDelay: 200,
      namedArenas: [], unownedColors: null, rankConfig: { enabled: false, label: "Rank", ranks: [] },
    });
    expect(s.los).toMatchObject({ defaultDistance: 256, defaultAngle: 100, defaultXray: 0 });
    expect(s.los.types.map((t) => [t.solid, t.visibleDistance])).toEqual([[0, -1], [1, -1], [1, -1], [0, 0], [0, 4], [0, 8], [0, 12], [0, 16]]);
    expect(s.los.types[5].seeType).toEqual([1, 1, 1, 1, 1, 1, 1, 1]);
    expect(s.terrains).toHaveLength(16);
    expect(s.terrains[0]).toEqual({
      safety: false, storeEnabled: false, skillEnabled: false, message: "", quitDelaySecs: 0, goToSpecDelaySecs: 0,
      changeArenaDelaySecs: 0, healthRate: 0, energyRate: 0, repairRate: 1000, starfield: false,
    });
    expect(s.bongs).toHaveLength(30);
    expect(s.events.hold4).toBe("");
    expect(s.uiWavs.pickMenu).toBeNull();
  });

  it("reads the file keys before any section, the key in any case", () => {
    const s = parseZoneSettings("lvlfile=a.lvl\nITMFILE = b.itm\n[Arena]\nVehFile=inside.veh\n");
    expect([s.lvl_file, s.itm_file, s.veh_file]).toEqual(["a.lvl", "b.itm", ""]);
  });

  it.each([
    ["three colours", "FF0000,00FF00,0000FF", [red, green, blue]],
    ["0x forms and a fourth value", "0xFF0000, 0x00ff00 ,0x0000FF,123", [red, green, blue]],
    ["only two numbers", "FF0000,00FF00", null],
    ["a non-hexadecimal part", "FF0000,zz,0000FF", null],
  ])("reads team colours from %s", (_, colors, expected) => {
    expect(parseZoneSettings(`[TeamInfo3]\ncolors=${colors}\n`).teams[0].colors).toEqual(expected);
  });

  it("reads teams of non-empty sections with their defaults and colour forms", () => {
    const s = parseZoneSettings(
      "[TeamInfo0]\n[TeamInfo2]\nName=Red\nRadarColor=0x1FF0000\nNameFontColor=255\nHAdjust=10\n[TeamInfo7]\nradarcolor=-1\nnamefontcolor=-5\n",
    );
    expect(s.teams.map((t) => [t.id, t.name, t.radarColor, t.nameFontColor, t.hAdjust, t.defaultVehicleId, t.maxPlayers])).toEqual([
      [2, "Red", 0xff0000, 255, 10, -1, -1],
      [7, "Team7", 0xffffff, -1, 0, -1, -1],
    ]);
    expect(zoneSideNames(s.teams)).toEqual(["Red", "Team7"]);
    expect(zoneSideNames(s.teams.slice(1))).toEqual(["Team7", "Collective Evil"]);
    expect(zoneSideNames([])).toEqual(["Titan Militia", "Collective Evil"]);
  });

  it("reads ranks up to the first missing or non-numeric pair, sorted by points", () => {
    const rank = (body: string) => parseZoneSettings(`[Rank]\nEnabled=1\n${body}`).rankConfig;
    expect(rank("name0=A\nname1=B\nname2=C\npoints0=10\npoints2=30\n").ranks).toEqual([{ name: "A", points: 10 }]);
    expect(rank("name0=A\npoints0=50\nname1=B\npoints1=5\nname2=C\npoints2=x\n")).toEqual({
      enabled: true, label: "Rank", ranks: [{ name: "B", points: 5 }, { name: "A", points: 50 }],
    });
  });

  it("reads sounds, art, events, terrains, LOS types, crown and unowned colours", () => {
    const s = parseZoneSettings([
      "[Uiwav]", "WarpIn = zone, beam", "pickup=onlyname", "[Uiart]", "portal=fx,gate", "[Event]", "KilledByEnemy=warp=2",
      "[Bong]", "bong1=sounds,ding.wav", "bong30=s,last", "bong2=,x", "TeamHigh=4", "[Terrain15]", "Safety=1", "StoreEnabled=2",
      "Starfield=1", "Message=Safe zone", "RepairRate=x", "[LosType5]", "Solid=1", "SeeType3=0", "[LOS]", "TeamSharing=1",
      "[King]", "CrownGraphic=crown,king", "GiveSpecsCrowns=2", "StartDelay=5", "[PublicColors]", "UnownedUniform=FF0000,00FF00,0000FF",
      "UnownedVAdjust=-20", "[Level]", "Gravity=-40", "[Arena]", "CeilingHeight=500", "EnemySeeEnergy=3",
    ].join("\r\n"));
    expect(s.uiWavs.warpIn).toEqual({ blobName: "zone", blobId: "beam" });
    expect(s.uiWavs.pickup).toBeNull();
    expect(s.uiArt).toEqual({ warp: null, portal: { blobName: "fx", blobId: "gate" } });
    expect(s.events.killedByEnemy).toBe("warp=2");
    expect([s.bongs[0], s.bongs[1], s.bongs[29]]).toEqual([{ blobName: "sounds", blobId: "ding.wav" }, null, { blobName: "s", blobId: "last" }]);
    expect(s.bongRanges).toMatchObject({ teamHigh: 4, publicLow: 0 });
    expect(s.terrains[15]).toMatchObject({ safety: true, storeEnabled: false, starfield: true, message: "Safe zone", repairRate: 1000 });
    expect(s.los.types[5]).toEqual({ solid: 1, visibleDistance: 8, seeType: [1, 1, 1, 0, 1, 1, 1, 1] });
    expect(s.losTeamSharing).toBe(1);
    expect(s.king).toMatchObject({ crownGraphic: { blobName: "crown", blobId: "king" }, giveSpecsCrowns: true, startDelay: 5 });
    expect([s.unownedColors, s.unownedVAdjust]).toEqual([[red, green, blue], -20]);
    expect([s.levelGravity, s.ceilingHeight, s.enemySeeEnergy]).toEqual([-40, 500, true]);
  });

  it("reads the names of NamedArena0..9 with a non-empty name, in index order", () => {
    const text = [
      "LvlFile=a.lvl", "[NAMEDARENA1]", "; comment", "Name = Public ", "PlayLogic=x>1", "[NamedArena2]", "name=",
      "[NamedArena10]", "name=Too Far", "[namedarena0]", "=broken", "name=Duel", "[Arena]", "name=Not an arena",
    ].join("\r\n");
    expect(parseNamedArenas(text)).toEqual([
      { name: "Duel", displayLogic: "", playLogic: "", startLogic: "" },
      { name: "Public", displayLogic: "", playLogic: "x>1", startLogic: "" },
    ]);
    expect(parseZoneSettings(text).namedArenas).toEqual(parseNamedArenas(text));
  });
});
