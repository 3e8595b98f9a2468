// The inspected bot's inventory: its alias and state, a stat line and the inventory list.
import { BotInventoryList } from "./BotInventoryList";
import { aliasLine, inspectedBot, statsLine } from "./snapshotFeed";
import { useBotSnapshots } from "./useBotSnapshots";
import { useInspectorVariant } from "./useInspectorVariant";
import { useSwarmSettings } from "./useSwarmSettings";
import { VariantSwitch } from "./VariantSwitch";

export function BotInventoryColumn({ serverDir }: { serverDir: string | null }) {
  const { bots } = useBotSnapshots(serverDir);
  const inspectAlias = useSwarmSettings((s) => s.inspectAlias);
  const [variant, setVariant] = useInspectorVariant();
  const bot = inspectedBot(bots, inspectAlias);
  return (
    <div data-testid="bot-inventory-column" style={{ fontSize: 12, color: "#f0f0f0" }}>
      <div style={{ display: "flex", gap: 6, alignItems: "center", marginBottom: 4 }}>
        <span style={{ color: "#0a0a0f", background: "#00ffff", borderRadius: 3, padding: "0 4px" }}>Inventory</span>
        <VariantSwitch variant={variant} onChange={setVariant} />
      </div>
      {bot ? (
        <>
          <div style={{ fontWeight: "bold" }}>{aliasLine(bot)}</div>
          <div style={{ color: "#9ca3af", marginBottom: 4 }}>{statsLine(bot)}</div>
          <BotInventoryList rows={bot.inventory ?? []} variant={variant} />
        </>
      ) : (
        <div style={{ color: "#9ca3af" }}>click a bot in the roster</div>
      )}
    </div>
  );
}
