import { describe, expect, it, vi } from "vitest";
import type { Skill } from "../../formats/rpg";
import { createPlaygroundStore } from "../../stores/playgroundStore";
import { makeOrder } from "../../game/botAi/orders";
import { addDummy, createDummy } from "../../play/dummies";
import { createGameWorld } from "../../play/gameWorld";
import type { ZoneScene } from "../../play/zoneScene";
import { parseZoneSettings } from "../../formats/zoneCfg";
import { PlaygroundCanvasLink, handleCanvasAction, itemUsableBy, loadCrownGraphic, playerHolder, resetDummies, uiSoundSet, type CanvasActionDeps } from "./canvasHandlers";

const skill = (skillId: number, defaultVehicleId: number) => ({ skillId, defaultVehicleId }) as Skill;

describe("interface sounds of a zone", () => {
  it("takes [Uiwav] values and falls back to the uiwav archive", () => {
    const set = uiSoundSet(parseZoneSettings("[UIWAV]\nWarpIn = zone, beam\npickup=onlyname\n[Other]\nnoammo=a,b\n").uiWavs);
    expect(set.get("warpIn")).toEqual({ blobName: "zone", blobId: "beam" });
    expect(set.get("pickup")).toEqual({ blobName: "uiwav", blobId: "pickup" });
    expect(set.get("noAmmo")).toEqual({ blobName: "uiwav", blobId: "noammo" });
    expect(set.get("pickMenu")).toEqual({ blobName: "uiwav", blobId: "pickmenu" });
  });
});

describe("the player's class for class logic", () => {
  const skills = [skill(10, 3), skill(11, 3), skill(12, 4)];
  it.each([
    ["class 0: no check", { id: 3, classId: 0 }, null, null],
    ["offline: skills whose default vehicle is driven", { id: 3, classId: 2 }, null, { classId: 2, skills: new Set([10, 11]) }],
    ["connected: the server's skills", { id: 3, classId: 2 }, new Set([12]), { classId: 2, skills: new Set([12]) }],
    ["connected before the server's list: the vehicle's", { id: 3, classId: 2 }, new Set<number>(), { classId: 2, skills: new Set([10, 11]) }],
  ])("%s", (_, vehicle, owned, want) => {
    expect(playerHolder(vehicle, skills, owned)).toEqual(want);
  });

  it("marks an item unusable when its logic fails for the class", () => {
    const h = playerHolder({ id: 3, classId: 2 }, skills, null);
    expect(itemUsableBy(h, { skillLogic: "%2" })).toBe(true);
    expect(itemUsableBy(h, { skillLogic: "%5" })).toBe(false);
    expect(itemUsableBy(h, { skillLogic: "12" })).toBe(false);
    expect(itemUsableBy(h, { skillLogic: "10&!12" })).toBe(true);
    expect(itemUsableBy(null, { skillLogic: "%5" })).toBe(true);
  });
});

describe("crown graphic", () => {
  const scene = (loads: boolean) => {
    const has = new Set<string>();
    return {
      sprites: {
        load: vi.fn(async (refs: { archive: string; entry: string }[]) => void (loads && refs.forEach((r) => has.add(r.archive + r.entry)))),
        has: (r: { archive: string; entry: string }) => has.has(r.archive + r.entry),
      },
    } as unknown as ZoneScene;
  };
  it("loads the named graphic, and rejects with the reason otherwise", async () => {
    const ok = scene(true);
    await expect(loadCrownGraphic(ok, "crowns/king")).resolves.toBeUndefined();
    expect(ok.sprites.load).toHaveBeenCalledWith([{ archive: "crowns", entry: "king" }]);
    await expect(loadCrownGraphic(scene(false), "crowns,king")).rejects.toThrow("crowns::king unavailable");
    await expect(loadCrownGraphic(ok, undefined)).rejects.toThrow("no crownGraphic");
    await expect(loadCrownGraphic(null, "crowns/king")).rejects.toThrow("no zone scene");
  });
});

describe("canvas actions of the playground", () => {
  const deps = (w = createGameWorld(() => 0)) => {
    const d: CanvasActionDeps = {
      world: () => w, spectate: vi.fn(), zoom: vi.fn(), openChat: vi.fn(), playUiSound: vi.fn(), feedback: vi.fn(),
    };
    return d;
  };

  it("routes menu and key actions to the playground", () => {
    const d = deps(), store = createPlaygroundStore();
    expect(handleCanvasAction("openChat", ":Ann:", d, store)).toBe(true);
    expect(d.openChat).toHaveBeenCalledWith(":Ann:");
    const toggleRecorder = vi.fn();
    expect(handleCanvasAction("toggleRecorder", undefined, { ...d, toggleRecorder }, store)).toBe(true);
    expect(toggleRecorder).toHaveBeenCalledTimes(1);
    handleCanvasAction("zoomTo", 2, d, store);
    expect(d.spectate).toHaveBeenCalledWith(2);
    expect(d.zoom).toHaveBeenCalledWith(1.5);
    handleCanvasAction("hideAllUi", undefined, d, store);
    expect(store.getState().hideAllUi).toBe(true);
    handleCanvasAction("playSound", "pick", d, store);
    expect(d.playUiSound).toHaveBeenCalledWith("pickMenu");
    handleCanvasAction("changeClass", 4, d, store);
    expect(store.getState().selectedPlayerIndex).toBe(4);
    expect(store.getState().playgroundPanels.activePanel).toBe("dummy");
    handleCanvasAction("utilities", 1, d, store);
    expect(store.getState().playgroundPanels.activePanel).toBe("dummy");
    // store actions still reach the store; unknown ones are refused
    handleCanvasAction("toggleOrbit", undefined, d, store);
    expect(store.getState().cinematicCamera.orbitActive).toBe(true);
    expect(handleCanvasAction("spectate", "x", d, store)).toBe(false);
    expect(handleCanvasAction("nothing", undefined, d, store)).toBe(false);
  });

  it("resets local dummies, never remote players", () => {
    const w = createGameWorld(() => 0);
    const bot = createDummy("bot", 10, 10);
    Object.assign(bot, { hp: 0, alive: false, maxEnergy: 50, energy: 3, isBot: true, orderQueue: [makeOrder("move", 100, 0)] });
    bot.body.vx = 5;
    const remote = createDummy("remote", 0, 0);
    Object.assign(remote, { hp: 1, isNetPlayer: true, netPlayerId: 7 });
    addDummy(w.dummies, bot);
    addDummy(w.dummies, remote);
    const d = deps(w);
    handleCanvasAction("resetDummies", undefined, d, createPlaygroundStore());
    expect(bot).toMatchObject({ hp: 100, alive: true, energy: 50, orderQueue: [] });
    expect(bot.body.vx).toBe(0);
    expect(remote.hp).toBe(1);
    expect(d.feedback).toHaveBeenCalledWith("Reset 1 dummies");
    expect(resetDummies(createGameWorld(() => 0))).toBe(0);
  });
});

describe("the playground's canvas link", () => {
  it("plays interface sounds of the zone at the playground's volume, and judges items by the driven vehicle's class", () => {
    const w = createGameWorld(() => 0);
    const play = vi.fn(async () => true);
    const flash = vi.fn();
    const link = new PlaygroundCanvasLink({ world: () => w, ownedSkills: () => null, flash, sounds: () => ({ play }) });
    const cb = link.callbacks();
    cb.playUiSound!("warpIn");
    expect(play).not.toHaveBeenCalled(); // no zone yet
    link.setZone("/z", parseZoneSettings("[Uiwav]\nwarpin=fx,beam\n"), {
      skills: { skills: [skill(10, 3)], filePath: "" },
      items: { items: [{ id: 5, skillLogic: "%2&10" }, { id: 6, skillLogic: "11" }] } as never,
    });
    link.volume = 0.4;
    cb.playUiSound!("warpIn");
    expect(play).toHaveBeenCalledWith({ blobName: "fx", blobId: "beam" }, 0.4, 0);
    cb.onWarpFlash!(1, 2);
    expect(flash).toHaveBeenCalled();
    // own vehicle without a class: every item and logic passes
    expect(cb.itemUsable!(6)).toBe(true);
    expect(cb.holder!()).toBeNull();
    w.vehicle = { id: 3, classId: 2 };
    expect(cb.itemUsable!(5)).toBe(true);
    expect(cb.itemUsable!(6)).toBe(false);
    expect(cb.itemUsable!(99)).toBe(true);
  });
});
