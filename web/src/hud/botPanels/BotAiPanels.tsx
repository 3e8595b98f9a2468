// The Bot AI panels of the playground: the open tool panel among "dummy", "spells" and "dps-calc",
// and the combat summary and damage log when the dummy configuration shows them.
import { combatOf } from "../../play/combatSection";
import { worldOfHandle, type GameHandle } from "../../play/gameHandle";
import { usePlaygroundStore } from "../../stores/useGameStores";
import { CombatSummaryPanel, DamageLogPanel } from "./CombatSummaryPanel";
import { DpsCalculatorPanel } from "./DpsCalculatorPanel";
import { DummyPanel } from "./DummyPanel";
import { SpellsPanel } from "./SpellsPanel";

export interface BotAiPanelsProps {
  game: () => GameHandle | null;
  /** The zone's vehicles; by default those the game world holds (none before a zone is open). */
  vehicles?: () => readonly Record<string, unknown>[];
}

const worldVehicles = (game: () => GameHandle | null) => () => {
  const g = game();
  const w = g ? worldOfHandle(g) : undefined;
  return w ? [...combatOf(w).vehicles.values()] : [];
};

/** The tool panels show while the HUD is hidden, as the panel selector does. */
export function BotAiPanels({ game, vehicles = worldVehicles(game) }: BotAiPanelsProps) {
  const toolPanels = !usePlaygroundStore((s) => s.morvaskHud.visible);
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
