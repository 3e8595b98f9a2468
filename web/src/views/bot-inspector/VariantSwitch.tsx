import type { InspectorVariant } from "./snapshotFeed";

export function VariantSwitch({ variant, onChange }: { variant: InspectorVariant; onChange: (v: InspectorVariant) => void }) {
  const next = variant === "legacy" ? "modern" : "legacy";
  return (
    <button type="button" className="btn-neon" style={{ fontSize: 11, padding: "1px 6px" }} onClick={() => onChange(next)}>
      {variant === "legacy" ? "new ui" : "legacy ui"}
    </button>
  );
}
