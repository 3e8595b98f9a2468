// Canvas actions carried out on the playground's store when the playground does not take them itself:
// debug panels, orbit mode, the classic HUD and its parts (saved), HD graphics.
import { usePlaygroundStore } from "../stores/useGameStores";
import { hdSettingsStore } from "../stores/hdSettingsStore";
import type { KeyUiState } from "./canvasKeys";

type Store = Pick<typeof usePlaygroundStore, "getState" | "setState">;
type HdStore = Pick<typeof hdSettingsStore, "getState">;

/** The store's view for the keys (classic HUD shown, active panel). */
export const storeKeyUi = (store: Store = usePlaygroundStore): KeyUiState => ({
  classicHud: () => store.getState().morvaskHud.visible,
  panel: () => store.getState().playgroundPanels.activePanel,
});

/** Applies an action; false when the store has nothing for it. */
export function applyCanvasAction(action: string, detail: unknown, store: Store = usePlaygroundStore, hd: HdStore = hdSettingsStore): boolean {
  const s = store.getState();
  const hud = s.morvaskHud;
  const panels = (patch: Record<string, unknown>) => s.setMorvaskHud({ panels: patch });
  switch (action) {
    case "panel": {
      const want = typeof detail === "string" ? detail : null;
      const cur = s.playgroundPanels.activePanel;
      if (want === null && cur !== null) s.togglePanel(cur);
      else if (want !== null && want !== cur) s.togglePanel(want);
      return true;
    }
    case "toggleOrbit":
      s.toggleOrbit();
      return true;
    case "toggleClassicHud":
      s.setMorvaskHud({ visible: typeof detail === "boolean" ? detail : !hud.visible });
      return true;
    case "toggleChatOverlay":
      panels({ chatOverlayVisible: !hud.panels.chatOverlayVisible });
      return true;
    case "togglePlayerList":
      s.togglePlayerList(Boolean(s.debugOverlays.legacyUi), false, false);
      return true;
    case "expandRadar":
      panels({ radarExpanded: !hud.panels.radarExpanded });
      return true;
    case "expandChat":
      panels({ chatExpanded: !hud.panels.chatExpanded });
      return true;
    case "hideAllUi":
      s.toggleHideAllUi();
      return true;
    case "toggleHd": {
      // Shift+H switches HD art itself; the overlay flag shows the same state.
      const on = !hd.getState().hdEnabled;
      hd.getState().setHdEnabled(on);
      s.setDebugOverlays({ hdGraphics: on });
      return true;
    }
    default:
      return false;
  }
}
