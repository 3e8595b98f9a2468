import { describe, expect, it } from "vitest";
import { zoneRulesOf } from "./zoneRules";

describe("zone rules for bots", () => {
  it("reads terrains, soul, team and cash settings from the configuration", () => {
    const config = [
      "[Terrain0]",
      "Safety=1",
      "[Terrain3]",
      "DeleteLiveWeapons=2",
      "Safety=0",
      "[Soul]",
      "EnergyShieldMode=2",
      "WeightNormalMax=300",
      "WeightStopMax=500",
      "[Arena]",
      "EnergyDefaultMax=2500",
      "ExitSpectatorLogic=%2",
      "MaxPerFrequency=5",
      "DesiredFrequencies=2",
      "FirstTimeInvSetup=stuff, SetCash = 1500, more",
      "SelfWipe=setcash=9000;setcash=200",
      "[TeamInfo1]",
      "Name=Collective",
      "[TeamInfo0]",
      "Name=Titan",
    ].join("\r\n");
    const rules = zoneRulesOf(config);
    expect(rules.noFireTerrains.map((v, i) => (v ? i : -1)).filter((i) => i >= 0)).toEqual([0, 3]);
    expect(rules.safetyTerrains.map((v, i) => (v ? i : -1)).filter((i) => i >= 0)).toEqual([0]);
    expect(rules).toMatchObject({
      energyShieldMode: 2,
      weightNormalMax: 300,
      weightStopMax: 500,
      energyDefaultMax: 2,
      warpDamageIgnoreTime: 100,
      exitSpectatorMode: null,
      exitSpectatorLogic: "%2",
      maxPerFrequency: 5,
      desiredFrequencies: 2,
      teamNames: ["Titan", "Collective"],
      startCash: 9000,
    });
  });

  it("gives defaults for an empty configuration", () => {
    expect(zoneRulesOf("")).toMatchObject({ startCash: null, teamNames: [], energyDefaultMax: 0, warpDamageIgnoreTime: 100, energyShieldMode: 0 });
    expect(zoneRulesOf("EnergyDefaultMax=-4000").energyDefaultMax).toBe(0);
  });
});
