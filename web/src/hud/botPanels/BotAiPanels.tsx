// The Bot AI panels of the playground: the open tool panel among "dummy", "spells" and "dps-calc",
// and the combat summary and damage log when the dummy configuration shows them.
import type { GameHandle } from "../../play/gameHandle";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { CombatSummaryPanel, DamageLogPanel } from "./CombatSummaryPanel";
import { DpsCalculatorPanel } from "./DpsCalculatorPanel";
import { DummyPanel } from "./DummyPanel";
import { SpellsPanel } from "./SpellsPanel";

export interface BotAiPanelsProps {
  game: () => GameHandle | null;
  /** The zone's vehicles (none before a zone is open). */
  vehicles: () => readonly Record<string, unknown>[];
  /** Whether the tool panels may show (the HUD hides them). */
  toolPanels: boolean;
}

export function BotAiPanels({ game, vehicles, toolPanels }: BotAiPanelsProps) {
  const active = usePlaygroundStore((s) => s.playgroundPanels.activePanel);
  const showSummary = usePlaygroundStore((s) => s.dummyConfig.showCombatSummary);
  const showLog = usePlaygroundStore((s) => s.dummyConfig.showDamageLog);
  return (
    <>
      {toolPanels && active === "dummy" && <DummyPanel game={game} />}
      {toolPanels && active === "spells" && <SpellsPanel />}
      {toolPanels && active === "dps-calc" && <DpsCalculatorPanel vehicles={vehicles} />}
      {showSummary && <CombatSummaryPanel />}
      {showLog && <DamageLogPanel />}
    </>
  );
}
