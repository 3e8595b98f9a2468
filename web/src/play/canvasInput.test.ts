import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { ZOOM_STORAGE_KEY } from "../game/world/viewControls";
import { attachWheelZoom } from "./canvasInput";
import { cameraState } from "./cameraControl";
import { createGameWorld } from "./gameWorld";

describe("wheel zoom on the canvas", () => {
  it("zooms per notch, stops at 4, saves the value, and ignores UI panels", () => {
    localStorage.setItem(ZOOM_STORAGE_KEY, "3.9");
    const w = createGameWorld(() => 0, mulberry32(1));
    const el = document.createElement("div");
    const panel = document.createElement("div");
    panel.setAttribute("data-ui-panel", "");
    el.appendChild(panel);
    const detach = attachWheelZoom(el, w);
    expect(w.camera.zoom).toBe(3.9);
    el.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, cancelable: true }));
    el.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, cancelable: true }));
    expect(w.camera.zoom).toBe(4);
    expect(localStorage.getItem(ZOOM_STORAGE_KEY)).toBe("4");
    // a notch ends the combat zoom: the view is manual
    cameraState(w).zoomMode.mode = "dynamic";
    el.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, cancelable: true }));
    expect(cameraState(w).zoomMode.mode).toBe("off");
    panel.dispatchEvent(new WheelEvent("wheel", { deltaY: 100, bubbles: true, cancelable: true }));
    expect(w.camera.zoom).toBe(4);
    el.dispatchEvent(new WheelEvent("wheel", { deltaY: 100, ctrlKey: true, cancelable: true }));
    expect(w.camera.zoom).toBeCloseTo(4 / 1.02, 9);
    detach();
    el.dispatchEvent(new WheelEvent("wheel", { deltaY: 100, cancelable: true }));
    expect(w.camera.zoom).toBeCloseTo(4 / 1.02, 9);
    localStorage.removeItem(ZOOM_STORAGE_KEY);
  });
});
