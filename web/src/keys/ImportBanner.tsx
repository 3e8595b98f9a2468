// The key-binding editor's note about the automatic import of the legacy bindings, with its
// details and a dismiss button that keeps it away.
import { useState } from "react";
import { dismissImportBanner, readImportRecord } from "./autoImport";

export function ImportBanner() {
  const [record, setRecord] = useState(() => readImportRecord());
  const [details, setDetails] = useState(false);
  if (!record || record.source !== "auto" || record.dismissed) return null;
  return (
    <div data-testid="import-banner" className="rounded border border-green-800 bg-green-950/60 p-2 text-xs text-green-100">
      <div className="flex items-center gap-2">
        <span>
          Inherited your Morvask keybindings from Profile {record.profile}
          {record.loginName ? ` (${record.loginName})` : ""}
        </span>
        <button type="button" className="ml-auto underline" onClick={() => setDetails(!details)}>
          {details ? "Hide details" : "Details"}
        </button>
        <button
          type="button"
          aria-label="Dismiss"
          onClick={() => {
            dismissImportBanner();
            setRecord(readImportRecord());
          }}
        >
          ✕
        </button>
      </div>
      {details && (
        <ul className="mt-1 list-disc pl-4">
          {record.changes.map((c) => (
            <li key={c.action}>
              {c.action}: {c.from} → {c.to}
            </li>
          ))}
          {record.collisions.map((c) => (
            <li key={c} className="text-yellow-300">
              {c}
            </li>
          ))}
          {record.zones.map((z) => (
            <li key={z.cfg}>
              {z.cfg}: {z.assignedItems} weapon slot{z.assignedItems === 1 ? "" : "s"}
              {z.recovered ? " (name recovered)" : ""}
            </li>
          ))}
          {record.skippedZones.map((z) => (
            <li key={z.cfgFile} className="text-gray-400">
              {z.cfgFile}: {z.reason}
            </li>
          ))}
          {record.changes.length + record.zones.length === 0 && <li>No bindings changed</li>}
        </ul>
      )}
    </div>
  );
}
