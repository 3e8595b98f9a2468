import { describe, expect, it } from "vitest";
import { pickShieldSprite, SHIELD_STYLE_ENTRIES, SHIELD_STYLES, shieldSpriteChoices, shieldStyleGroups } from "./shieldStyles";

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

describe("shield style table", () => {
  it("groups the styles as Round then Capsule, with labels that repeat across groups", () => {
    const groups = shieldStyleGroups();
    expect(groups.map((g) => [g.group, g.styles.length])).toEqual([["Round", 11], ["Capsule", 11]]);
    expect(groups[0].styles[0]).toEqual({ id: "", entry: "", label: "Stock (zone default)", group: "Round", sourceArt: "" });
    expect(SHIELD_STYLES.find((s) => s.id === "hexphisoft")).toMatchObject({ entry: "HexPhiSoft", label: "Hex grid (soft)", group: "Capsule", sourceArt: "hexphisoft" });
    expect(SHIELD_STYLES.filter((s) => s.label === "Honeycomb").map((s) => s.group)).toEqual(["Round", "Capsule"]);
  });

  it("names a sprite for every style but the stock one", () => {
    expect(Object.keys(SHIELD_STYLE_ENTRIES)).toHaveLength(21);
    expect(SHIELD_STYLE_ENTRIES[""]).toBeUndefined();
    expect(SHIELD_STYLE_ENTRIES.trigrid).toBe("TriGrid");
  });
});
