import { describe, expect, it } from "vitest";
import { createPlaygroundStore } from "../stores/playgroundStore";
import { createHdSettingsStore } from "../stores/hdSettingsStore";
import { applyCanvasAction, storeKeyUi } from "./canvasStoreActions";

describe("canvas actions on the playground store", () => {
  it("panels toggle and step, the classic HUD and its parts switch, orbit flips, Shift+H switches HD art", () => {
    const store = createPlaygroundStore();
    const ui = storeKeyUi(store);
    applyCanvasAction("panel", "timing", store);
    expect(ui.panel()).toBe("timing");
    applyCanvasAction("panel", null, store);
    expect(ui.panel()).toBeNull();
    const hudBefore = ui.classicHud();
    applyCanvasAction("toggleClassicHud", !hudBefore, store);
    expect(ui.classicHud()).toBe(!hudBefore);
    const chat = store.getState().morvaskHud.panels.chatOverlayVisible;
    applyCanvasAction("toggleChatOverlay", undefined, store);
    expect(store.getState().morvaskHud.panels.chatOverlayVisible).toBe(!chat);
    applyCanvasAction("expandRadar", undefined, store);
    expect(store.getState().morvaskHud.panels.radarExpanded).toBe(true);
    const orbit = store.getState().cinematicCamera.orbitActive;
    applyCanvasAction("toggleOrbit", undefined, store);
    expect(store.getState().cinematicCamera.orbitActive).toBe(!orbit);
    const hd = createHdSettingsStore();
    applyCanvasAction("toggleHd", undefined, store, hd);
    expect(hd.getState().hdEnabled).toBe(true);
    expect(store.getState().debugOverlays.hdGraphics).toBe(true);
    applyCanvasAction("toggleHd", undefined, store, hd);
    expect(hd.getState().hdEnabled).toBe(false);
    expect(applyCanvasAction("openChat", ":Ann:", store)).toBe(false);
  });

  it("HUD visibility toggles are saved: a new store reads them back", () => {
    const store = createPlaygroundStore();
    const hud = store.getState().morvaskHud;
    applyCanvasAction("toggleClassicHud", !hud.visible, store);
    applyCanvasAction("toggleChatOverlay", undefined, store);
    applyCanvasAction("expandChat", undefined, store);
    const again = createPlaygroundStore().getState().morvaskHud;
    expect(again.visible).toBe(!hud.visible);
    expect(again.panels.chatOverlayVisible).toBe(!hud.panels.chatOverlayVisible);
    expect(again.panels.chatExpanded).toBe(!hud.panels.chatExpanded);
  });
});
