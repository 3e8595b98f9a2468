// The ticker bubbles: the server's tickers 0-4, offline the team and personal scores in 1 and 2.
import { useEffect, useState } from "react";
import { usePlaygroundStore } from "../stores/useGameStores";
import { HudGuard } from "./HudGuard";
import { tickerColour, tickerLines, tickerLookOf, type OfflineScore, type ServerTicker } from "./hudPanelRules";

export interface HudTickersProps {
  tickers(): readonly ServerTicker[];
  offlineScore(): OfflineScore | null;
}

const REFRESH_MS = 250;

export function HudTickers(props: HudTickersProps) {
  const look = tickerLookOf(usePlaygroundStore((st) => st.debugOverlays));
  const [, tick] = useState(0);
  useEffect(() => {
    const timer = setInterval(() => tick((n) => n + 1), REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return (
    <HudGuard name="tickers">
      <div data-testid="hud-tickers" className="flex flex-col items-end gap-1 px-1" style={{ opacity: look.opacity, fontSize: `${look.points}pt` }}>
        {tickerLines(props.tickers(), props.offlineScore()).map((t) => (
          <div key={t.position} className="rounded-full px-2 py-0.5 text-white" style={{ background: tickerColour(t.position) }}>
            {t.text}
          </div>
        ))}
      </div>
    </HudGuard>
  );
}
