// The debug-overlay settings of the map panel's popover: the "Show Vehicle" cycle and the
// choices of the line-of-sight and name-plate rows, as patches of the playground's overlays.

export type VehicleOverlay = "off" | "self" | "all";

export const vehicleOverlayOf = (overlays: Record<string, unknown>): VehicleOverlay =>
  overlays.showVehicle === "all" ? "all" : overlays.showVehicle === true ? "self" : "off";

/** The next step of off → self → all → off, with the collision and physics radii to match. */
export function nextVehicleOverlay(current: VehicleOverlay): Record<string, unknown> {
  switch (current) {
    case "off":
      return { showVehicle: true, showCollisionRadius: "self", showPhysicsRadius: "self" };
    case "self":
      return { showVehicle: "all", showCollisionRadius: "all", showPhysicsRadius: "all" };
    default:
      return { showVehicle: false, showCollisionRadius: "none", showPhysicsRadius: "none" };
  }
}

export const NAMEPLATE_SHOW = [["always", "Always"], ["targeted", "Targeted"], ["cursor", "Cursor"], ["none", "None"]] as const;
export const NAMEPLATE_HP = [["bar", "Bar"], ["text", "Text"], ["both", "Both"], ["none", "None"]] as const;
export const NAMEPLATE_ENERGY = [["bar", "Bar"], ["text", "Text"], ["both", "Both"], ["graphic", "Graphic (shield)"], ["none", "None"]] as const;
export const LOS_MODES = [["tiles", "Tiles"], ["soft", "Soft"]] as const;

/** Values the popover shows, with the defaults for keys the overlays do not hold yet. */
export function popoverValues(o: Record<string, unknown>) {
  const num = (v: unknown, d: number) => (typeof v === "number" && Number.isFinite(v) ? v : d);
  const text = (v: unknown, d: string) => (typeof v === "string" ? v : d);
  return {
    nameplateVisibility: text(o.nameplateVisibility, "always"),
    nameplateShowAlias: o.nameplateShowAlias !== false,
    nameplateShowBounty: o.nameplateShowBounty !== false,
    nameplateHpMode: text(o.nameplateHpMode, "bar"),
    nameplateEnergyMode: text(o.nameplateEnergyMode, "bar"),
    nameplateTargetCone: Math.min(45, Math.max(5, num(o.nameplateTargetCone, 15))),
    losOpacityPercent: Math.round(num(o.losOpacity, 0.7) * 100),
    losDistanceOverride: Math.min(9999, Math.max(0, num(o.losDistanceOverride, 0))),
    losRenderMode: text(o.losRenderMode, "soft"),
  };
}
