import { afterEach, describe, expect, it } from "vitest";
import { LioType, type LioEntry } from "../formats/lio";
import { mulberry32 } from "../game/random";
import { emptyLevel } from "../game/terrain";
import { defaultKeyboardBindings } from "../keys/keyBindings";
import { cameraState, followCamera } from "./cameraControl";
import { canvasUi, contextAction, placementClick, rightClick, setPlacementMode } from "./canvasMenus";
import { attachCanvasKeys } from "./canvasKeys";
import { createDummy } from "./dummies";
import { createGameWorld, setLevel } from "./gameWorld";
import { installMapObjects, mapObjectsOf } from "./mapObjectOps";

const bindings = defaultKeyboardBindings();
const detachers: (() => void)[] = [];
afterEach(() => detachers.splice(0).forEach((d) => d()));

function setup() {
  const w = createGameWorld(() => 0, mulberry32(8));
  w.config.playgroundMode = true;
  setLevel(w, emptyLevel(100, 100), null);
  const acts: string[] = [];
  const ui = { classicHud: () => false, panel: () => null };
  detachers.push(attachCanvasKeys(w, () => bindings, (a, d) => acts.push(d === undefined ? a : `${a}:${JSON.stringify(d)}`), ui, window, () => 1000));
  return { w, acts, ui };
}
const key = (type: "keydown" | "keyup", code: string, mods: { shift?: boolean; ctrl?: boolean; alt?: boolean; repeat?: boolean } = {}) => {
  const e = new KeyboardEvent(type, { code, key: code.replace(/^Key|^Digit/, ""), bubbles: true, cancelable: true, shiftKey: !!mods.shift, ctrlKey: !!mods.ctrl, altKey: !!mods.alt, repeat: !!mods.repeat });
  document.body.dispatchEvent(e);
  return e;
};

describe("canvas keys", () => {
  it("a movement key pressed while dead stays ignored after respawn until pressed again; a typing field gets nothing", () => {
    const { w } = setup();
    w.player.alive = false;
    key("keydown", "ArrowUp", { shift: true });
    expect(w.player.input.forward).toBe(false);
    w.player.alive = true;
    key("keydown", "ArrowUp", { shift: true, repeat: true });
    expect(w.player.input.forward).toBe(false);
    key("keyup", "ArrowUp");
    key("keydown", "ArrowUp");
    expect(w.player.input.forward).toBe(true);
    key("keyup", "ArrowUp");
    const field = document.createElement("input");
    document.body.appendChild(field);
    field.dispatchEvent(new KeyboardEvent("keydown", { code: "ArrowUp", bubbles: true }));
    expect(w.player.input.forward).toBe(false);
    field.remove();
  });

  it("arrows and Ctrl+arrows typed into a focused chat field never steer; a focused checkbox leaves the keys to the game", () => {
    const { w } = setup();
    const chat = document.createElement("div");
    chat.contentEditable = "true";
    Object.defineProperty(chat, "isContentEditable", { value: true });
    chat.tabIndex = 0;
    const box = document.createElement("input");
    box.type = "checkbox";
    document.body.append(chat, box);
    try {
      chat.focus();
      for (const ctrlKey of [false, true]) {
        chat.dispatchEvent(new KeyboardEvent("keydown", { code: "ArrowUp", key: "ArrowUp", ctrlKey, bubbles: true }));
        expect(w.player.input.forward).toBe(false);
      }
      box.focus();
      box.dispatchEvent(new KeyboardEvent("keydown", { code: "ArrowUp", key: "ArrowUp", bubbles: true }));
      expect(w.player.input.forward).toBe(true);
    } finally {
      chat.remove();
      box.remove();
    }
  });

  it("left Ctrl keeps the movement; right Ctrl with the zoom keys zooms by 1.12² into the manual view", () => {
    const { w } = setup();
    key("keydown", "ArrowUp", { ctrl: true });
    expect(w.player.input.forward).toBe(true);
    key("keyup", "ArrowUp", { ctrl: true });
    expect(w.player.input.forward).toBe(false);
    key("keydown", "ControlRight", { ctrl: true });
    key("keydown", "ArrowUp", { ctrl: true });
    expect(w.camera.zoom).toBeCloseTo(1.12 ** 2, 9);
    expect(cameraState(w).banner).toBe("MANUAL VIEW");
    expect(w.player.input.forward).toBe(false);
  });

  it.each([
    ["F5", {}, "toggleChatOverlay"],
    ["KeyH", { shift: true }, "toggleHd"],
    ["KeyT", {}, "toggleOrbit"],
    ["Digit2", {}, "panel:\"timing\""],
    ["Digit0", {}, "panel:\"hd-sprites\""],
  ])("%s reaches the playground as %s", (code, mods, want) => {
    const { acts } = setup();
    const e = key("keydown", code, mods);
    expect(acts).toEqual([want]);
    expect(e.defaultPrevented).toBe(true);
  });

  it("a plain key bound to an action keeps it (Tab is weapon slot 15 by default); unbound, the fixed action runs", () => {
    const { acts } = setup();
    key("keydown", "Tab");
    expect(acts).toEqual([]);
    const [tab] = bindings.splice(bindings.findIndex((b) => b.key === "Tab"), 1);
    key("keydown", "Tab");
    expect(acts).toEqual(['panel:"physics"']);
    bindings.push(tab);
  });

  it("Alt+2 sets the second view-offset preset and ends the zoom mode", () => {
    const { w } = setup();
    cameraState(w).zoomMode.mode = "dynamic";
    key("keydown", "Digit2", { alt: true });
    expect(cameraState(w).viewPct).toBe(25);
    expect(cameraState(w).zoomMode.mode).toBe("off");
  });
});

const sw = (id: number, x: number, y: number): LioEntry => ({
  general: { type: LioType.Switch, version: "", id, name: "", offsetX: x, offsetY: y, width: 16, height: 16, relativeId: 0, huntFrequency: 0 },
  typeData: { doorIds: [], frequency: -1 }, rawLine: "",
});

describe("spectator cinematic controls", () => {
  it("Ctrl + arrows dolly at 80 px/s; right Ctrl + Up / Down zoom 0.3 % × zoom speed a frame while held", () => {
    const { w } = setup();
    w.config.spectator = true;
    w.camera.x = w.camera.y = 500;
    key("keydown", "ArrowRight", { ctrl: true });
    followCamera(w, 100, 800, 600, 0);
    expect(w.camera.x).toBeCloseTo(508, 5);
    key("keyup", "ArrowRight", { ctrl: true });
    key("keydown", "ArrowLeft");
    followCamera(w, 100, 800, 600, 100);
    expect(w.camera.x).toBeCloseTo(478, 5); // the plain free pan: 300 px/s
    key("keyup", "ArrowLeft");
    const s = cameraState(w);
    s.options.zoomSpeed = 2;
    const z0 = s.targetZoom;
    key("keydown", "ControlRight", { ctrl: true });
    key("keydown", "ArrowUp", { ctrl: true });
    for (let i = 0; i < 3; i++) followCamera(w, 16, 800, 600, 200 + i * 16);
    expect(s.targetZoom).toBeCloseTo(z0 * 1.006 ** 3, 9);
    expect(w.camera.y).toBe(500); // the zoom key does not pan
    key("keyup", "ArrowUp", { ctrl: true });
    const z1 = s.targetZoom;
    followCamera(w, 16, 800, 600, 300);
    expect(s.targetZoom).toBe(z1);
    key("keydown", "ArrowDown", { ctrl: true });
    followCamera(w, 16, 800, 600, 316);
    expect(s.targetZoom).toBeCloseTo(z1 * 0.994, 9);
    window.dispatchEvent(new Event("blur"));
    followCamera(w, 16, 800, 600, 332);
    expect(s.targetZoom).toBeCloseTo(z1 * 0.994, 9);
  });
});

describe("right-click and menus", () => {
  it("opens a dummy's context menu; its keys work and never reach the game", () => {
    const { w, acts } = setup();
    const bot = createDummy("Rook", 400, 400, "player");
    bot.isBot = true;
    bot.hp = 50;
    w.dummies.list.push(bot);
    w.player.body.x = w.player.body.y = 100;
    expect(rightClick(w, 410, 400, 5, 5, false)).toBe("context");
    const m = canvasUi(w).menu!;
    expect(m).toMatchObject({ type: "context", title: "Rook — 50% HP" });
    expect(m.type === "context" && m.entries.map((e) => e.key).join("")).toBe("FMHBRPET");
    key("keydown", "KeyT"); // Take Control, offline
    expect(acts).toEqual([]);
    expect([w.player.body.x, bot.body.x]).toEqual([400, 100]);
    expect([w.stats.hp, bot.hp]).toEqual([50, 100]);
    expect(canvasUi(w).menu).toBeNull();
  });

  it("Take Control is not offered online; Player Info writes its lines to the feedback channel", () => {
    const { w, acts } = setup();
    w.config.netConnected = true;
    const bot = createDummy("Rook", 400, 400, "player");
    bot.isBot = true;
    const remote = createDummy("Ann", 800, 800, "enemy");
    remote.isNetPlayer = true;
    remote.netInfo = { squad: "Owls", ping: 42.4, packetLoss: 1 };
    w.dummies.list.push(bot, remote);
    rightClick(w, 400, 400, 0, 0, false);
    const m = canvasUi(w).menu!;
    expect(m.type === "context" && m.entries.some((e) => e.action === "takeControl")).toBe(false);
    rightClick(w, 800, 800, 0, 0, false);
    const r = canvasUi(w).menu!;
    if (r.type !== "context") throw new Error("no context menu");
    contextAction(w, r, "playerInfo", (a, d) => acts.push(`${a} ${JSON.stringify(d)}`));
    expect(acts).toEqual([
      'gameMessage ["feedback","Player Info Ann"]', 'gameMessage ["feedback","Squad: Owls"]',
      'gameMessage ["feedback","Ping: 42 ms"]', 'gameMessage ["feedback","Packet loss: 1%"]',
    ]);
  });

  it("empty ground with Shift while moving appends a waypoint; a switch opens the object menu, whose Space opens it", () => {
    const { w } = setup();
    installMapObjects(w, [sw(5, 140, 100)]);
    w.player.body.x = w.player.body.y = 100;
    expect(rightClick(w, 900, 900, 0, 0, false)).toBe("move");
    expect(rightClick(w, 1000, 900, 0, 0, true)).toBe("move");
    expect(w.moveOrder).toMatchObject({ active: true, x: 900, y: 900, queue: [{ x: 1000, y: 900 }] });
    expect(rightClick(w, 145, 100, 0, 0, false)).toBe("object");
    expect(canvasUi(w).menu).toMatchObject({ type: "object", title: "Switch" });
    key("keydown", "Space");
    expect(mapObjectsOf(w)!.switches[0].isActive).toBe(true);
    expect(canvasUi(w).menu).toBeNull();
  });

  it("with bots selected a right-click orders them: attack the enemy under it, else move", () => {
    const { w } = setup();
    const a = createDummy("A", 0, 0, "player");
    a.isBot = true;
    const foe = createDummy("F", 500, 500, "enemy");
    w.dummies.list.push(a, foe);
    canvasUi(w).selected = new Set([0]);
    expect(rightClick(w, 505, 505, 0, 0, false)).toBe("attack");
    expect(a.orderQueue).toMatchObject([{ type: "attack", targetIdx: 1, priority: 100 }]);
    expect(rightClick(w, 50, 60, 0, 0, false)).toBe("move");
    expect(a.orderQueue).toMatchObject([{ type: "move", targetX: 50, targetY: 60 }]);
    expect(canvasUi(w).marker).toMatchObject({ kind: "move" });
  });
});

describe("placement modes", () => {
  it("patrol clicks add and link points, a right-click deletes one; the warp tool warps the player where clicked", () => {
    const { w } = setup();
    installMapObjects(w, []);
    const told: unknown[] = [];
    setPlacementMode(w, "patrol");
    placementClick(w, 100, 100, (a, d) => told.push(a, d));
    placementClick(w, 300, 100);
    expect(canvasUi(w).placement!.patrol).toMatchObject({ points: [{ x: 100, y: 100 }, { x: 300, y: 100 }], links: [[0, 1]] });
    expect(told[0]).toBe("placement");
    expect(rightClick(w, 310, 90, 0, 0, false)).toBe("delete");
    expect(canvasUi(w).placement!.patrol.points).toHaveLength(1);
    setPlacementMode(w, "warp");
    w.player.body.x = w.player.body.y = 100;
    expect(placementClick(w, 700, 600)).toBe(true);
    expect([Math.round(w.player.body.x), Math.round(w.player.body.y)]).toEqual([700, 600]);
    setPlacementMode(w, null);
    expect(placementClick(w, 10, 10)).toBe(false);
  });
});
