// Energy shield styles: the style a player picks names a "ForceShield_<entry>" sprite of the shield
// variants archive that ships with the application; no style keeps the zone's own shield.
import type { SpriteRef } from "./zoneSprites";

export interface ShieldStyle {
  /** The stored choice; empty keeps the zone's own shield. */
  id: string;
  /** The sprite is "ForceShield_" + entry. */
  entry: string;
  label: string;
  group: "Round" | "Capsule";
  /** Name of the art the variant was made from. */
  sourceArt: string;
}

const style = (id: string, entry: string, label: string, group: ShieldStyle["group"], sourceArt: string): ShieldStyle => ({ id, entry, label, group, sourceArt });

/** Every shield style in the order the choice lists them. */
export const SHIELD_STYLES: readonly ShieldStyle[] = [
  style("", "", "Stock (zone default)", "Round", ""),
  style("plain", "Plain", "Plain", "Round", "circle"),
  style("honeycomb", "Honeycomb", "Honeycomb", "Round", "ai_honeycomb"),
  style("scales", "Scales", "Scales", "Round", "ai_scales"),
  style("facets", "Facets", "Facets", "Round", "ai_facet"),
  style("reticle", "Reticle", "Reticle", "Round", "ai_runes"),
  style("circuit", "Circuit", "Circuit", "Round", "ai_circuit"),
  style("weave", "Weave", "Weave", "Round", "ai_weave"),
  style("hexgrid", "HexGrid", "Hex grid", "Round", "hex"),
  style("trigrid", "TriGrid", "Triangle grid", "Round", "geo"),
  style("vortex", "Vortex", "Vortex", "Round", "vortex"),
  style("honeycombphi", "HoneycombPhi", "Honeycomb", "Capsule", "ai_honeycomb_hexphi"),
  style("scalesphi", "ScalesPhi", "Scales", "Capsule", "ai_scales_hexphi"),
  style("facetsphi", "FacetsPhi", "Facets", "Capsule", "ai_facet_hexphi"),
  style("reticlephi", "ReticlePhi", "Reticle", "Capsule", "ai_runes_hexphi"),
  style("circuitphi", "CircuitPhi", "Circuit", "Capsule", "ai_circuit_hexphi"),
  style("weavephi", "WeavePhi", "Weave", "Capsule", "ai_weave_hexphi"),
  style("hexphi", "HexPhi", "Hex grid", "Capsule", "hexphi"),
  style("hexphisoft", "HexPhiSoft", "Hex grid (soft)", "Capsule", "hexphisoft"),
  style("ribs", "Ribs", "Deflector ribs", "Capsule", "rib"),
  style("plates", "Plates", "Armour plates", "Capsule", "plate"),
  style("saucer", "Saucer", "Saucer (wide)", "Capsule", "saucer"),
];

export const SHIELD_STYLE_ENTRIES: Readonly<Record<string, string>> = Object.fromEntries(SHIELD_STYLES.filter((s) => s.id).map((s) => [s.id, s.entry]));

/** The styles of each group, in table order. */
export function shieldStyleGroups(): { group: ShieldStyle["group"]; styles: ShieldStyle[] }[] {
  const out: { group: ShieldStyle["group"]; styles: ShieldStyle[] }[] = [];
  for (const s of SHIELD_STYLES) {
    let g = out.find((x) => x.group === s.group);
    if (!g) out.push((g = { group: s.group, styles: [] }));
    g.styles.push(s);
  }
  return out;
}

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
