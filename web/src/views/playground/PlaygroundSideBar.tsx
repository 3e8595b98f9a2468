// The modern HUD's side bar over the game: the player list, tickers, menu button, inventory and
// radar docked in one column, each detached part floating on its own.
import { HudRadar, type HudRadarProps } from "../../hud/HudRadar";
import { HudSideBar } from "../../hud/HudSideBar";
import { HudGuard } from "../../hud/HudGuard";
import { HudTickers, type HudTickersProps } from "../../hud/HudTickers";
import { InventoryPanel, type InventoryPanelProps } from "../../hud/InventoryPanel";
import { sideBarParts } from "../../hud/hudLayout";
import { useCombatReportStore, usePlaygroundStore } from "../../stores/useGameStores";
import { PlayerListPanel, type PlayerListPanelProps } from "./PlayerListPanel";

export interface PlaygroundSideBarProps {
  playerList: PlayerListPanelProps;
  inventoryOpen: boolean;
  inventoryFire: InventoryPanelProps["fire"];
  tickers: HudTickersProps;
  radar: HudRadarProps;
  playerCount(): number;
  onMenu(): void;
}

const DOCKED = "relative w-full";

export function PlaygroundSideBar(p: PlaygroundSideBarProps) {
  const panels = usePlaygroundStore((s) => s.morvaskHud.panels);
  const detached = {
    playerList: useCombatReportStore((s) => s.panelPositions.playerlist?.detached === true),
    inventory: useCombatReportStore((s) => s.panelPositions.inventory?.detached === true),
    radar: useCombatReportStore((s) => s.panelPositions.radar?.detached === true),
  };
  const docked = sideBarParts(detached, panels.playerListVisible, panels.radarVisible);
  const guarded = (name: string, node: React.ReactNode) => <HudGuard name={name}>{node}</HudGuard>;
  return (
    <>
      <HudSideBar
        playerCount={p.playerCount()}
        playerList={docked.playerList && guarded("playerlist", <PlayerListPanel {...p.playerList} dockedClassName={DOCKED} />)}
        tickers={<HudTickers {...p.tickers} />}
        inventory={p.inventoryOpen && docked.inventory && guarded("inventory", <InventoryPanel dockedClassName={DOCKED} fire={p.inventoryFire} />)}
        radar={docked.radar && guarded("radar", <HudRadar {...p.radar} />)}
        onMenu={p.onMenu}
      />
      {panels.playerListVisible && detached.playerList && guarded("playerlist", <PlayerListPanel {...p.playerList} />)}
      {p.inventoryOpen && detached.inventory && guarded("inventory", <InventoryPanel fire={p.inventoryFire} />)}
      {panels.radarVisible && detached.radar && guarded("radar", <HudRadar {...p.radar} />)}
    </>
  );
}
