import { describe, expect, it } from "vitest";
import { mulberry32 } from "../game/random";
import { defaultKeyboardBindings } from "../keys/keyBindings";
import { attachAdaptiveKey, attachViewOffsetKeys, cameraState, followCamera, setViewOffset } from "./cameraControl";
import { createGameWorld } from "./gameWorld";

function world() {
  const w = createGameWorld(() => 0, mulberry32(2));
  w.config.playgroundMode = true;
  w.player.drawX = 100;
  w.player.drawY = 100;
  w.player.body.displayAimAngle = 0;
  return w;
}

describe("camera look-ahead", () => {
  it("without a view offset the camera sits on the drawn player", () => {
    const w = world();
    followCamera(w, 16, 800, 600);
    expect([w.camera.x, w.camera.y]).toEqual([100, 100]);
  });

  it("a first frame sets the offset at once; later it follows at the view-adjust rate", () => {
    const w = world();
    setViewOffset(w, 50, 20);
    followCamera(w, 16, 800, 600);
    // 50 % of half of 600 at zoom 1, toward the aim (right)
    expect(w.camera.x).toBeCloseTo(250, 9);
    w.player.body.displayAimAngle = Math.PI;
    followCamera(w, 100, 800, 600);
    expect(w.camera.x).toBeGreaterThan(-50);
    expect(w.camera.x).toBeLessThan(250);
  });

  it("Home double-pressed within 300 ms jumps to 100 %, held moves 300 %/s; released stops", () => {
    const w = world();
    const listeners = new Map<string, (e: unknown) => void>();
    const target = { addEventListener: (t: string, f: (e: unknown) => void) => void listeners.set(t, f), removeEventListener: () => {} };
    let t = 0;
    attachViewOffsetKeys(w, target as unknown as Window, () => t);
    const key = (type: string, code: string) => listeners.get(type)!({ code, repeat: false, preventDefault() {} });
    key("keydown", "Home");
    followCamera(w, 100, 800, 600);
    expect(cameraState(w).viewPct).toBeCloseTo(30, 9);
    key("keyup", "Home");
    t = 200;
    key("keydown", "Home");
    expect(cameraState(w).viewPct).toBe(100);
    key("keyup", "Home");
    t = 1000;
    key("keydown", "Insert");
    followCamera(w, 100, 800, 600);
    key("keyup", "Insert");
    followCamera(w, 100, 800, 600);
    expect(cameraState(w).viewPct).toBeCloseTo(70, 9);
  });
});

describe("adaptive camera key", () => {
  it("double tap cycles to combat zoom without the single-tap action; a hold is an overview until release", () => {
    const w = world();
    const listeners = new Map<string, (e: unknown) => void>();
    const target = { addEventListener: (t: string, f: (e: unknown) => void) => void listeners.set(t, f), removeEventListener: () => {} };
    let t = 0;
    attachAdaptiveKey(w, defaultKeyboardBindings, target as unknown as Window, () => t);
    const ev = { code: "KeyC", ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, repeat: false };
    const tap = (at: number) => {
      t = at;
      listeners.get("keydown")!(ev);
      t = at + 30;
      listeners.get("keyup")!(ev);
    };
    setViewOffset(w, 40);
    tap(0);
    tap(200);
    expect(cameraState(w).banner).toBe("COMBAT ZOOM");
    expect(cameraState(w).targetZoom).toBeCloseTo(1.12 ** 3, 9);
    // the zoom animates there (ease-out over 300 ms)
    followCamera(w, 16, 800, 600, 350);
    expect(w.camera.zoom).toBeGreaterThan(1);
    expect(w.camera.zoom).toBeLessThan(1.12 ** 3);
    for (let at = 400; at < 1500; at += 50) followCamera(w, 16, 800, 600, at);
    expect(w.camera.zoom).toBeCloseTo(1.12 ** 3, 9);
    expect(cameraState(w).banner).toBe("COMBAT ZOOM");
    expect(cameraState(w).bannerShown).toMatchObject({ text: "COMBAT ZOOM" });
    followCamera(w, 16, 800, 600, 1800);
    expect(cameraState(w).bannerShown).toBeNull();
    expect(cameraState(w).viewPct).toBe(0);
    t = 2000;
    listeners.get("keydown")!(ev);
    followCamera(w, 16, 800, 600, 2400);
    expect(cameraState(w).banner).toBe("OVERVIEW");
    expect(cameraState(w).targetZoom).toBeCloseTo(1, 9);
    for (let at = 2416; at < 2600; at += 16) followCamera(w, 16, 800, 600, at);
    expect(w.camera.zoom).toBeLessThan(1.3); // easing toward the overview
    t = 2600;
    listeners.get("keyup")!(ev);
    expect(cameraState(w).targetZoom).toBeCloseTo(1.12 ** 3, 9);
  });
});

describe("combat zoom and spectator camera in the frame", () => {
  it("centered mode frames an enemy ahead: the zoom level steps down once it has held 700 ms, the view leans toward it", async () => {
    const { createDummy } = await import("./dummies");
    const w = world();
    w.player.body.x = w.player.body.y = 100;
    w.player.body.displayAimAngle = 0;
    const s = cameraState(w);
    s.zoomMode = { mode: "centered", prevZoom: 1, prevViewPct: 0, anchorZoom: 1 };
    followCamera(w, 16, 1280, 720, 0);
    expect(s.targetZoom).toBe(1); // no threat: the anchor
    w.dummies.list.push(createDummy("Foe", 1000, 100, "enemy"));
    followCamera(w, 16, 1280, 720, 100);
    expect(s.targetZoom).toBe(0.75); // first level set at once
    w.dummies.list[0].body.x = 300;
    followCamera(w, 16, 1280, 720, 200);
    expect(s.targetZoom).toBe(0.75); // a closer threat must hold 700 ms
    followCamera(w, 16, 1280, 720, 950);
    expect(s.targetZoom).toBe(1.25);
    expect(w.camera.x).toBeGreaterThan(100);
  });

  it("a spectator follows a remote player, the movement keys release it and pan, a warp lands within the map", async () => {
    const { createDummy } = await import("./dummies");
    const { spectateStep, spectatorWarp } = await import("./cameraControl");
    const { emptyLevel } = await import("../game/terrain");
    const { setLevel } = await import("./gameWorld");
    const w = world();
    setLevel(w, emptyLevel(50, 50), null);
    w.config.spectator = true;
    w.camera.x = w.camera.y = 0;
    const ann = createDummy("Ann", 400, 300, "enemy");
    ann.isNetPlayer = true;
    w.dummies.list.push(ann);
    spectateStep(w, 1);
    expect(cameraState(w).spec.follow).toBe(0);
    for (let t = 0; t < 2000; t += 16) followCamera(w, 16, 800, 600, t);
    expect(w.camera.x).toBeCloseTo(400, 0);
    cameraState(w).spec.keys.right = true;
    followCamera(w, 100, 800, 600, 2100);
    expect(cameraState(w).spec.follow).toBe(-1);
    expect(w.camera.x).toBeCloseTo(430, 0); // 300 px/s for 100 ms
    spectatorWarp(w, 99999, -5);
    expect([w.camera.x, w.camera.y]).toEqual([800, 0]);
  });
});

describe("follow projectile", () => {
  it("rides the dummy's next shot (not an older one or another's), then follows the dummy again", async () => {
    const { createDummy } = await import("./dummies");
    const { followNextProjectile } = await import("./cameraControl");
    const { fireProjectile } = await import("../game/projectiles");
    const { projectileDef } = await import("../game/projectileDef");
    const { emptyLevel } = await import("../game/terrain");
    const { setLevel } = await import("./gameWorld");
    const w = world();
    setLevel(w, emptyLevel(80, 80), null);
    w.config.spectator = true;
    w.camera.x = w.camera.y = 0;
    w.dummies.list.push(createDummy("Ann", 400, 300, "enemy"), createDummy("Bob", 900, 900, "enemy"));
    const def = projectileDef({ id: 7, itemType: 6, muzzleVelocity: 300, aliveTime: 500 });
    const shoot = (x: number, y: number, idx: number) => fireProjectile(w.projectiles, def, { x, y, baseHeight: 0, owner: "net", ownerDummyIdx: idx, aim: 0 });
    shoot(100, 100, 0); // fired before the request
    followNextProjectile(w, 0);
    shoot(700, 700, 1); // another dummy's
    followCamera(w, 16, 800, 600, 0);
    expect(cameraState(w).spec.follow).toBe(0);
    const s = cameraState(w);
    s.options.smoothFollow = false;
    s.options.autoCamera = false;
    shoot(1200, 40, 0);
    followCamera(w, 16, 800, 600, 16);
    expect([w.camera.x, w.camera.y]).toEqual([1200, 40]);
    for (const p of w.projectiles.projectiles) p.alive = false;
    followCamera(w, 16, 800, 600, 32);
    expect(s.spec.shotOf).toBeNull();
    followCamera(w, 16, 800, 600, 48);
    expect([w.camera.x, w.camera.y]).toEqual([400, 300]);
  });

  it("rides only shots of the weapons the filter allows", async () => {
    const { createDummy } = await import("./dummies");
    const { followNextProjectile } = await import("./cameraControl");
    const { fireProjectile } = await import("../game/projectiles");
    const { projectileDef } = await import("../game/projectileDef");
    const { emptyLevel } = await import("../game/terrain");
    const { setLevel } = await import("./gameWorld");
    const w = world();
    setLevel(w, emptyLevel(80, 80), null);
    w.config.spectator = true;
    w.dummies.list.push(createDummy("Ann", 400, 300, "enemy"));
    const s = cameraState(w);
    s.options.smoothFollow = false;
    s.options.autoCamera = false;
    const shoot = (id: number, x: number, y: number) =>
      fireProjectile(w.projectiles, projectileDef({ id, itemType: 6, muzzleVelocity: 300, aliveTime: 500 }), { x, y, baseHeight: 0, owner: "net", ownerDummyIdx: 0, aim: 0 });
    followNextProjectile(w, 0, (itemId) => itemId === 9);
    shoot(7, 100, 100); // a weapon not tracked
    followCamera(w, 16, 800, 600, 0);
    expect([w.camera.x, w.camera.y]).toEqual([400, 300]);
    shoot(9, 1200, 40);
    followCamera(w, 16, 800, 600, 16);
    expect([w.camera.x, w.camera.y]).toEqual([1200, 40]);
  });
});

describe("view offset shared with the chat store", () => {
  it("follows the store's percentage and presets, and stores what a preset sets", async () => {
    const { createChatStore } = await import("../chat/chatStore");
    const { linkViewOffset } = await import("./cameraLink");
    const { applyViewPreset } = await import("./cameraControl");
    const store = createChatStore(null);
    store.getState().updateSettings({ viewOffsetPercent: 40, viewOffsetPresets: [5, 15, 25, 35] });
    const w = world();
    const off = linkViewOffset(w, store);
    expect(cameraState(w).viewPct).toBe(40);
    applyViewPreset(w, 3);
    expect(store.getState().settings.viewOffsetPercent).toBe(25);
    store.getState().updateSettings({ viewOffsetPercent: 70 });
    expect(cameraState(w).viewPct).toBe(70);
    off();
  });

  it("the follow speed comes from the store's viewAdjustSpeed (8 by default); the percentage is clamped to 0..100", async () => {
    const { createChatStore, readChatSettings, SETTINGS_KEY } = await import("../chat/chatStore");
    const { linkViewOffset } = await import("./cameraLink");
    const store = createChatStore(null);
    const w = world();
    const off = linkViewOffset(w, store);
    expect(cameraState(w).speed).toBe(8);
    store.getState().updateSettings({ viewAdjustSpeed: 15 });
    expect(cameraState(w).speed).toBe(15);
    for (const [asked, kept] of [[140, 100], [-5, 0], [33.4, 33]]) {
      store.getState().setViewOffsetPercent(asked);
      expect(store.getState().settings.viewOffsetPercent).toBe(kept);
    }
    store.getState().setViewOffsetPercent(Number.NaN);
    expect(store.getState().settings.viewOffsetPercent).toBe(33);
    off();
    const stored = { getItem: (k: string) => (k === SETTINGS_KEY ? JSON.stringify({ viewAdjustSpeed: 99, viewOffsetPercent: -20 }) : null), setItem: () => {} };
    expect(readChatSettings(stored as never)).toMatchObject({ viewAdjustSpeed: 20, viewOffsetPercent: 0 });
  });
});

describe("spectator camera settings from the playground store", () => {
  it("takes the easing, smoothing, director and follow target of the cinematic settings", async () => {
    const { createPlaygroundStore } = await import("../stores/playgroundStore");
    const { linkCinematic } = await import("./cameraLink");
    const store = createPlaygroundStore();
    const w = world();
    const off = linkCinematic(w, store);
    store.getState().setCinematicCamera({ easing: "quart", slowPanMode: true, autoDirector: true, cycleInterval: 5, specZoomDuration: 0.5 });
    expect(cameraState(w).options).toMatchObject({ followStyle: "quart", smoothFollow: true, autoCamera: true, cycleInterval: 5, spectatorZoomMs: 500 });
    store.getState().setSpectatorFollowTarget(2);
    expect(cameraState(w).spec.follow).toBe(2);
    store.getState().setSpectatorFollowTarget(null);
    expect(cameraState(w).spec.follow).toBe(-1);
    off();
  });

  it("camera slots: switching slots follows the slot's target and takes its zoom while spectating", async () => {
    const { createPlaygroundStore } = await import("../stores/playgroundStore");
    const { linkCinematic } = await import("./cameraLink");
    const store = createPlaygroundStore();
    const w = world();
    w.config.spectator = true;
    const off = linkCinematic(w, store);
    const st = () => store.getState();
    st().setSpectatorFollowTarget(1);
    st().addCamSlot(3, "Ann", 2);
    st().setCamSlotZoom(0, 0.5);
    expect(cameraState(w).targetZoom).toBe(0.5); // slot 0 ("Main", following 1) is active
    st().setActiveCamSlot(1);
    expect(cameraState(w).spec.follow).toBe(3);
    expect(cameraState(w).targetZoom).toBe(2);
    st().setCamSlotZoom(0, 9); // another slot's zoom leaves the camera alone
    expect(cameraState(w).targetZoom).toBe(2);
    st().setCamSlotZoom(1, 9);
    expect(cameraState(w).targetZoom).toBe(4); // within the zoom limits
    w.config.spectator = false;
    st().setActiveCamSlot(0);
    expect(cameraState(w).targetZoom).toBe(4); // playing: the slots do not zoom
    off();
  });
});
