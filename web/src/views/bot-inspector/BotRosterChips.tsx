// The running bots as a grid of alias chips; clicking one opens its inventory beside it.
import { STALE_NOTE, chipKind, waitingLines, type ChipKind } from "./snapshotFeed";
import { useBotSnapshots } from "./useBotSnapshots";
import { useSwarmSettings } from "./useSwarmSettings";

const CHIP_COLOURS: Record<ChipKind, string> = { selected: "#00ffff", ghost: "#ff50ff", alive: "#4ade80", dead: "#6b7280" };

export function BotRosterChips({ serverDir }: { serverDir: string | null }) {
  const { bots, stale, err, polls } = useBotSnapshots(serverDir);
  const inspectAlias = useSwarmSettings((s) => s.inspectAlias);
  const setInspectAlias = useSwarmSettings((s) => s.setInspectAlias);
  if (bots.length === 0) {
    return (
      <div data-testid="bot-roster" style={{ color: "#9ca3af", fontSize: 12 }}>
        {waitingLines({ bots, ts: 0, err, polls }).map((line) => (
          <div key={line}>{line}</div>
        ))}
      </div>
    );
  }
  return (
    <div data-testid="bot-roster" style={{ fontSize: 12 }}>
      {stale && <div style={{ color: "#facc15" }}>{STALE_NOTE}</div>}
      <div style={{ display: "grid", gridTemplateColumns: "repeat(auto-fill, minmax(90px, 1fr))", gap: 4 }}>
        {bots.map((bot) => {
          const colour = CHIP_COLOURS[chipKind(bot, bot.alias === inspectAlias)];
          return (
            <button key={bot.alias} type="button" data-testid="bot-chip" onClick={() => setInspectAlias(bot.alias)} style={{ color: colour, border: `1px solid ${colour}`, borderRadius: 4, background: "transparent", padding: "2px 4px" }}>
              {bot.alias}
            </button>
          );
        })}
      </div>
      <div style={{ color: "#6b7280", marginTop: 4 }}>click a bot — its inventory opens on the right</div>
    </div>
  );
}
