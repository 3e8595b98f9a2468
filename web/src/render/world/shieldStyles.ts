// Energy shield styles: the style a player picks names a "ForceShield_<entry>" sprite of the shield
// variants archive that ships with the application; no style keeps the zone's own shield.
import type { SpriteRef } from "./zoneSprites";

export const SHIELD_STYLE_ENTRIES: Readonly<Record<string, string>> = {
  plain: "Plain", honeycomb: "Honeycomb", scales: "Scales", facets: "Facets", reticle: "Reticle", circuit: "Circuit", weave: "Weave",
  hexgrid: "HexGrid", trigrid: "TriGrid", vortex: "Vortex", honeycombphi: "HoneycombPhi", scalesphi: "ScalesPhi", facetsphi: "FacetsPhi",
  reticlephi: "ReticlePhi", circuitphi: "CircuitPhi", weavephi: "WeavePhi", hexphi: "HexPhi", hexphisoft: "HexPhiSoft", ribs: "Ribs",
  plates: "Plates", saucer: "Saucer",
};

/**
 * The shield sprites to try, best first: the chosen style from the variants archive, then the
 * zone's own shield, then the variants archive's plain shield. An unknown style counts as none.
 */
export function shieldSpriteChoices(styleId: unknown, zoneShield: SpriteRef, variantsArchive: string | null): SpriteRef[] {
  const entry = typeof styleId === "string" ? SHIELD_STYLE_ENTRIES[styleId] : undefined;
  const out: SpriteRef[] = [];
  if (variantsArchive && entry) out.push({ archive: variantsArchive, entry: `ForceShield_${entry}` });
  out.push(zoneShield);
  if (variantsArchive && entry !== "Plain") out.push({ archive: variantsArchive, entry: "ForceShield_Plain" });
  return out;
}

/** The first choice that loaded; `pending` when an earlier one is still loading (load it first). */
export function pickShieldSprite<T>(choices: readonly SpriteRef[], state: (ref: SpriteRef) => "loaded" | "failed" | "unknown", value: (ref: SpriteRef) => T): { ref: SpriteRef; sprite: T } | { pending: SpriteRef } | null {
  for (const ref of choices) {
    const s = state(ref);
    if (s === "unknown") return { pending: ref };
    if (s === "loaded") return { ref, sprite: value(ref) };
  }
  return null;
}
