// The inventory look, read once per mount from its one stored key and written back on a switch.
import { useState } from "react";
import { readVariant, writeVariant, type InspectorVariant } from "./snapshotFeed";

const storage = () => (typeof localStorage === "undefined" ? null : localStorage);

export function useInspectorVariant(): [InspectorVariant, (v: InspectorVariant) => void] {
  const [variant, setVariant] = useState<InspectorVariant>(() => readVariant(storage()));
  return [
    variant,
    (next) => {
      writeVariant(storage(), next);
      setVariant(next);
    },
  ];
}
