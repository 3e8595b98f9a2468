import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { LioType } from "../../formats/lio";
import { mulberry32 } from "../../game/random";
import { emptyLevel } from "../../game/terrain";
import { CanvasMenus } from "./CanvasMenus";
import { canvasUi, changed, rightClick } from "../../play/canvasMenus";
import { createDummy } from "../../play/dummies";
import { createGameWorld, setLevel } from "../../play/gameWorld";
import { installMapObjects, mapObjectsOf } from "../../play/mapObjectOps";
import { attachCanvasKeys } from "../../play/canvasKeys";
import { stepGame } from "../../play/gameWorld";
import { defaultKeyboardBindings } from "../../keys/keyBindings";

afterEach(cleanup);

function setup() {
  const w = createGameWorld(() => 0, mulberry32(2));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), null);
  installMapObjects(w, [{
    general: { type: LioType.Switch, version: "", id: 5, name: "Gate lever", offsetX: 120, offsetY: 100, width: 16, height: 16, relativeId: 0, huntFrequency: 0 },
    typeData: { doorIds: [], frequency: -1 }, rawLine: "",
  }], { log: () => {} });
  w.player.body.x = w.player.body.y = 100;
  return w;
}

describe("canvas overlay", () => {
  it("draws the object menu with its LIO name; a click on an entry acts and closes it", () => {
    const w = setup();
    render(<CanvasMenus world={w} act={() => {}} />);
    act(() => void rightClick(w, 120, 100, 40, 50, false));
    const menu = screen.getByTestId("object-menu");
    expect(menu.textContent).toContain("Gate lever");
    expect(menu.getAttribute("data-ui-panel")).not.toBeNull();
    act(() => fireEvent.click(screen.getByText("Open")));
    expect(mapObjectsOf(w)!.switches[0].isActive).toBe(true);
    expect(screen.queryByTestId("object-menu")).toBeNull();
  });

  it("rings the selected bots and the pick-up menu lists each stack with its offered amounts", () => {
    const w = setup();
    const bot = createDummy("B", 300, 300, "player");
    bot.isBot = true;
    w.dummies.list.push(bot);
    render(<CanvasMenus world={w} act={() => {}} />);
    act(() => {
      canvasUi(w).selected = new Set([0]);
      changed(w);
    });
    expect(screen.getByTestId("canvas-marks").children).toHaveLength(1);
    act(() => {
      canvasUi(w).selected = new Set();
      w.groundItems.push(
        { id: 1, itemId: 11, x: 400, y: 400, quantity: 3, source: "death", droppedByPlayerAt: -Infinity },
        { id: 2, itemId: 12, x: 405, y: 400, quantity: 60, source: "death", droppedByPlayerAt: -Infinity },
      );
      w.player.body.x = w.player.body.y = 410;
      rightClick(w, 402, 400, 0, 0, false);
    });
    const rows = screen.getByTestId("pickup-menu").querySelectorAll("tbody tr");
    expect([...rows].map((r) => [...r.querySelectorAll("button")].map((b) => b.textContent).join(" "))).toEqual(["1 2 3", "1 10 50 30 60"]);
  });
});

describe("map text", () => {
  it("shows the text of the area the player stands in; backquote dismisses it until another text comes", () => {
    const w = createGameWorld(() => 0, mulberry32(3));
    w.config.playgroundMode = true;
    setLevel(w, emptyLevel(100, 100), null);
    const text = (id: number, x: number, t: string) => ({
      general: { type: LioType.Text, version: "", id, name: "", offsetX: x, offsetY: 100, width: 64, height: 64, relativeId: 0, huntFrequency: 0 },
      typeData: { text: t }, rawLine: "",
    });
    installMapObjects(w, [text(1, 100, "Welcome to the keep"), text(2, 400, "Armoury")], { log: () => {} });
    render(<CanvasMenus world={w} act={() => {}} />);
    const off = attachCanvasKeys(w, defaultKeyboardBindings, () => {}, { classicHud: () => false, panel: () => null });
    const at = (x: number, t: number) => act(() => {
      w.player.body.x = w.player.body.prevX = x;
      w.player.body.y = w.player.body.prevY = 100;
      stepGame(w, 16, 16, t);
    });
    at(100, 16);
    expect(screen.getByTestId("map-text").textContent).toBe("Welcome to the keep");
    act(() => void document.body.dispatchEvent(new KeyboardEvent("keydown", { code: "Backquote", bubbles: true })));
    expect(screen.queryByTestId("map-text")).toBeNull();
    at(110, 32);
    expect(screen.queryByTestId("map-text")).toBeNull();
    at(400, 48);
    expect(screen.getByTestId("map-text").textContent).toBe("Armoury");
    off();
  });
});
