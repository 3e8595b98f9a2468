// A bot's inventory, in the game's own black monospace panel or in the modern look.
import type { InventoryRow } from "../../bots/botStatus";
import { EMPTY_INVENTORY, INNATE_COLOUR, legacyColumns, modernRows, type InspectorVariant } from "./snapshotFeed";

export function BotInventoryList({ rows, variant }: { rows: InventoryRow[]; variant: InspectorVariant }) {
  if (rows.length === 0) return <div style={{ color: "#9ca3af", fontSize: 12 }}>{EMPTY_INVENTORY}</div>;
  if (variant === "legacy") {
    return (
      <table data-testid="bot-inventory" style={{ background: "#000", fontFamily: "monospace", fontSize: 12, width: "100%", borderCollapse: "collapse" }}>
        <tbody>
          {rows.map((row) => {
            const c = legacyColumns(row);
            return (
              <tr key={row.id} data-testid="bot-inventory-row">
                <td style={{ color: c.leftIsOn ? INNATE_COLOUR : "#d1d5db", width: "3em" }}>{c.left}</td>
                <td style={{ color: c.colour }}>{c.name}</td>
                <td style={{ color: "#d1d5db", textAlign: "right" }}>{c.right}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    );
  }
  return (
    <ul data-testid="bot-inventory" style={{ listStyle: "none", margin: 0, padding: 0, fontSize: 12 }}>
      {modernRows(rows).map((row) => (
        <li key={row.id} data-testid="bot-inventory-row" style={{ display: "flex", gap: 6, alignItems: "center", padding: "1px 0" }}>
          <span style={{ color: row.colour, flex: 1 }}>{row.name}</span>
          {row.ammo !== null && (
            <span title="carried ammo for this weapon" style={{ color: "#9ca3af" }}>
              {row.ammo}
            </span>
          )}
          {row.on && <span style={{ color: "#0a0a0f", background: INNATE_COLOUR, borderRadius: 3, padding: "0 4px" }}>On</span>}
          <span style={{ color: "#d1d5db", minWidth: "2em", textAlign: "right" }}>{row.qty}</span>
        </li>
      ))}
    </ul>
  );
}
