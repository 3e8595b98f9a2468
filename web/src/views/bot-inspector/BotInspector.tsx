// The full bot inspector: the bot processes' roster and the selected bot's state and inventory.
import { useState } from "react";
import { BotInventoryList } from "./BotInventoryList";
import { STALE_NOTE, waitingLines, type SnapshotBot } from "./snapshotFeed";
import { useBotSnapshots } from "./useBotSnapshots";
import { useInspectorVariant } from "./useInspectorVariant";
import { VariantSwitch } from "./VariantSwitch";

const aliasColour = (bot: SnapshotBot) => (bot.ghost ? "#ff50ff" : bot.alive ? "#4ade80" : "#6b7280");

function Detail({ bot }: { bot: SnapshotBot }) {
  const setup = bot.build?.setup;
  const rows: [string, string | number][] = [
    ["hp", bot.hp],
    ["en", bot.energy],
    ["$", bot.cash],
    ["team", bot.team],
    ["ghost", bot.ghost ? "yes" : "no"],
  ];
  return (
    <div data-testid="bot-inspector-detail">
      <div style={{ fontWeight: "bold", color: aliasColour(bot) }}>{bot.alias}</div>
      <div style={{ color: "#9ca3af" }}>
        {bot.skill || "no class"}
        {setup ? ` · ${setup}` : ""}
      </div>
      <div style={{ display: "flex", gap: 10, margin: "4px 0" }}>
        {rows.map(([label, value]) => (
          <span key={label}>
            <span style={{ color: "#6b7280" }}>{label}</span> {value}
          </span>
        ))}
      </div>
    </div>
  );
}

export function BotInspector({ serverDir, standalone }: { serverDir: string | null; standalone?: boolean }) {
  const { bots, stale, err, polls } = useBotSnapshots(serverDir);
  const [variant, setVariant] = useInspectorVariant();
  const [selected, setSelected] = useState<string | null>(null);
  const style = { color: "#f0f0f0", fontSize: 12, padding: standalone ? 16 : 8 };
  if (bots.length === 0) {
    const [first, ...rest] = waitingLines({ bots, ts: 0, err, polls });
    return (
      <div data-testid="bot-inspector" style={style}>
        <h2 style={{ color: "#00ffff", fontSize: 16 }}>Bot Inspector</h2>
        <div>{first}</div>
        {err === null && <div style={{ color: "#9ca3af" }}>OS-process bots write their state every 2s once launched.</div>}
        {rest.map((line) => (
          <div key={line} style={{ color: "#6b7280" }}>
            {line}
          </div>
        ))}
      </div>
    );
  }
  const bot = bots.find((b) => b.alias === selected) ?? null;
  return (
    <div data-testid="bot-inspector" style={style}>
      <div style={{ display: "flex", gap: 8, alignItems: "center" }}>
        <h2 style={{ color: "#00ffff", fontSize: 16 }}>Bot Inspector</h2>
        {stale && <span style={{ color: "#facc15" }}>{STALE_NOTE}</span>}
        <VariantSwitch variant={variant} onChange={setVariant} />
      </div>
      <div style={{ display: "flex", flexWrap: "wrap", gap: 4, margin: "6px 0" }}>
        {bots.map((b) => (
          <button key={b.alias} type="button" data-testid="bot-inspector-alias" onClick={() => setSelected(b.alias)} style={{ color: aliasColour(b), border: `1px solid ${aliasColour(b)}`, background: b.alias === selected ? "#1f2937" : "transparent", borderRadius: 4, padding: "2px 6px" }}>
            {b.alias}
          </button>
        ))}
      </div>
      {bot ? (
        <>
          <Detail bot={bot} />
          <BotInventoryList rows={bot.inventory ?? []} variant={variant} />
        </>
      ) : (
        <div style={{ color: "#9ca3af" }}>click a bot to inspect its inventory</div>
      )}
    </div>
  );
}
