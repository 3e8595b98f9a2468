import { describe, expect, it } from "vitest";
import { pickShieldSprite, shieldSpriteChoices } from "./shieldStyles";

const zone = { archive: "shields.blo", entry: "ForceShield" };
const V = "/app/assets/shields-variants.blo";

describe("shield sprite choices", () => {
  it.each([
    ["a style with the variants archive", "circuit", V, [`${V}::ForceShield_Circuit`, "shields.blo::ForceShield", `${V}::ForceShield_Plain`]],
    ["the plain style is not tried twice", "plain", V, [`${V}::ForceShield_Plain`, "shields.blo::ForceShield"]],
    ["no style keeps the zone's own first", "", V, ["shields.blo::ForceShield", `${V}::ForceShield_Plain`]],
    ["an unknown style counts as none", "sparkly", V, ["shields.blo::ForceShield", `${V}::ForceShield_Plain`]],
    ["without the variants archive only the zone's", "circuit", null, ["shields.blo::ForceShield"]],
  ])("%s", (_n, style, variants, want) => {
    expect(shieldSpriteChoices(style, zone, variants).map((r) => `${r.archive}::${r.entry}`)).toEqual(want);
  });

  it("takes the first loaded choice, waits on an unloaded earlier one, and gives none when all failed", () => {
    const choices = shieldSpriteChoices("circuit", zone, V);
    const states = new Map<string, "loaded" | "failed" | "unknown">();
    const state = (r: { entry: string }) => states.get(r.entry) ?? "unknown";
    expect(pickShieldSprite(choices, state, (r) => r.entry)).toEqual({ pending: choices[0] });
    states.set("ForceShield_Circuit", "failed");
    states.set("ForceShield", "loaded");
    expect(pickShieldSprite(choices, state, (r) => r.entry)).toEqual({ ref: zone, sprite: "ForceShield" });
    states.set("ForceShield", "failed");
    states.set("ForceShield_Plain", "failed");
    expect(pickShieldSprite(choices, state, (r) => r.entry)).toBeNull();
  });
});
