import { Container, Texture } from "pixi.js";
import { beforeEach, describe, expect, it } from "vitest";
import type { HdFrame } from "../render/gpu/hdSpriteSets";
import { createHdSettingsStore } from "../stores/hdSettingsStore";
import { createSceneHd, recolourOf, type HdBody, type HdBodyQuery } from "./zoneSceneHd";

function setup(frame: HdFrame<Texture> | null) {
  const store = createHdSettingsStore();
  let hdSwitch = false;
  const asked: unknown[][] = [];
  const hd = createSceneHd({
    settings: () => store.getState(),
    frames: () => ({ frameFor: (...args) => (asked.push(args), frame) }),
    switchOn: () => hdSwitch,
    setSwitch: (on) => void (hdSwitch = on),
  });
  const body: HdBody = { hdLit: null, hdTrue: null };
  const layer = new Container();
  return { store, hd, body, layer, asked, switchOn: () => hdSwitch };
}

const query: HdBodyQuery = {
  sprite: { name: "HeavyMan.zpk", rowCount: 64, width: 128, height: 64, columnCount: 12 }, frame: 41, vehicleId: 65, saturationAdjust: -20,
  team: [0xff0000, 0x00ff00, 0x0000ff],
};
const plain: HdFrame<Texture> = { key: "hd/heavy/walk/d03.png#5", tex: Texture.WHITE, lw: 20, lh: 30, ox: -4, oy: 2, indexed: false };

beforeEach(() => localStorage.clear());

describe("HD art in the zone scene", () => {
  it("follows the HD switch and asks nothing while HD art is off", () => {
    const s = setup(plain);
    s.hd.begin(0);
    expect(s.hd.drawBody(s.body, s.layer, query, 100, 200, 5)).toBe(0);
    expect(s.asked).toEqual([]);
    s.store.getState().setHdEnabled(true);
    s.hd.begin(16);
    expect(s.switchOn()).toBe(true);
    s.store.getState().setHdEnabled(false);
    s.hd.begin(32);
    expect(s.switchOn()).toBe(false);
  });

  it("draws a plain HD frame lit at the global blend where the frame's offset puts it, and keeps it as a bake item", () => {
    const s = setup(plain);
    s.store.getState().setHdEnabled(true);
    s.store.getState().setGlobalBlend(0.4);
    s.hd.begin(0);
    expect(s.hd.drawBody(s.body, s.layer, query, 100, 200, 5)).toBe(0.4);
    expect(s.asked).toEqual([[query.sprite, 41, 65, -20]]);
    const m = s.body.hdLit!;
    expect(m.visible).toBe(true);
    // centre at (100 - 4, 200 + 2); the lit quad hangs from its corner
    expect([m.position.x, m.position.y, m.scale.x, m.scale.y]).toEqual([86, 187, 20, 30]);
    expect(s.hd.end()).toBe(1);
    expect(s.hd.bakeItems()).toEqual([{ path: plain.key, texture: Texture.WHITE, normalTex: null, frW: 128, frH: 64 }]);
    // the same frame again adds no item; a missing frame hides the mesh
    s.hd.begin(16);
    s.hd.drawBody(s.body, s.layer, query, 100, 200, 5);
    expect(s.hd.bakeItems()).toHaveLength(1);
  });

  it("recolours a true-colour frame with the team through the paletted mesh", () => {
    const s = setup({ ...plain, bandTex: Texture.WHITE, recolor: { classPlateHue: 30, rangeC: [10, 200], classBaseS: "x" } });
    s.store.getState().setHdEnabled(true);
    s.hd.begin(0);
    expect(s.hd.drawBody(s.body, s.layer, query, 100, 200, 5)).toBe(1);
    expect(s.body.hdLit).toBeNull();
    expect(s.body.hdTrue!.visible).toBe(true);
    expect([s.body.hdTrue!.position.x, s.body.hdTrue!.position.y]).toEqual([96, 202]);
    expect(s.body.hdTrue!.mode).toBe(2);
  });

  it("hides the HD mesh when the manager has no frame for the body (the 8-bit body draws)", () => {
    const source = { frame: plain as HdFrame<Texture> | null };
    const s = setup(null);
    const hd = createSceneHd({ settings: () => s.store.getState(), frames: () => ({ frameFor: () => source.frame }), switchOn: () => true, setSwitch: () => {} });
    s.store.getState().setHdEnabled(true);
    hd.begin(0);
    expect(hd.drawBody(s.body, s.layer, query, 0, 0, 0)).toBe(1);
    source.frame = null;
    hd.begin(16);
    expect(hd.drawBody(s.body, s.layer, query, 0, 0, 0)).toBe(0);
    expect(s.body.hdLit!.visible).toBe(false);
    expect(hd.end()).toBe(0);
  });

  it("lights HD art only with lighting on; the sun orbits once an HD sprite has shown", () => {
    const s = setup(plain);
    const st = s.store.getState();
    st.setHdEnabled(true);
    s.hd.begin(0);
    expect(s.hd.lighting).toBeNull();
    st.setLightingEnabled(true);
    st.setLightingParam({ sunEnabled: true, sunOrbit: true, sunLockZ: false });
    s.hd.begin(0);
    expect(s.hd.lighting!.sunDir).toEqual([0.5, -0.5, 0.7]);
    s.hd.drawBody(s.body, s.layer, query, 0, 0, 0);
    s.hd.end();
    s.hd.begin(75000);
    expect(s.hd.lighting!.sunDir).not.toEqual([0.5, -0.5, 0.7]);
  });

  it("with baked lighting chosen at the start, draws a frame that a bake covers pre-lit from its page, else live (said once)", async () => {
    const page = Texture.from(document.createElement("canvas"));
    for (const found of [new Map([[plain.key, { texture: page }]]), new Map()]) {
      localStorage.clear();
      const store = createHdSettingsStore();
      store.getState().setHdEnabled(true);
      const lines: string[] = [];
      const asked: string[][] = [];
      const hd = createSceneHd({
        settings: () => store.getState(), frames: () => ({ frameFor: () => plain }), switchOn: () => true, setSwitch: () => {},
        loadBaked: async (keys) => (asked.push([...keys]), found), log: (l) => lines.push(l),
      });
      const body: HdBody = { hdLit: null, hdTrue: null };
      const layer = new Container();
      for (let i = 0; i < 3; i++) {
        hd.begin(i * 16);
        hd.drawBody(body, layer, query, 100, 200, 5);
        hd.end();
        await new Promise((r) => setTimeout(r, 0));
      }
      expect(asked).toEqual([[plain.key]]);
      if (found.size) {
        expect(body.hdTrue!.visible).toBe(true);
        expect(body.hdTrue!.mode).toBe(1);
        expect(body.hdLit!.visible).toBe(false);
        expect(lines).toEqual([]);
      } else {
        expect(body.hdTrue).toBeNull();
        expect(body.hdLit!.visible).toBe(true);
        expect(lines).toEqual(["[HD Baked] atlas unavailable, falling back to live PNGs"]);
      }
    }
  });

  it("asks for no baked pages when baked lighting is off", async () => {
    localStorage.clear();
    const store = createHdSettingsStore();
    store.getState().setHdEnabled(true);
    store.getState().setUseBakedLighting(false);
    const asked: unknown[] = [];
    const hd = createSceneHd({
      settings: () => store.getState(), frames: () => ({ frameFor: () => plain }), switchOn: () => true, setSwitch: () => {},
      loadBaked: async (keys) => (asked.push(keys), new Map()),
    });
    hd.begin(0);
    hd.drawBody({ hdLit: null, hdTrue: null }, new Container(), query, 0, 0, 0);
    hd.end();
    await new Promise((r) => setTimeout(r, 0));
    expect(asked).toEqual([]);
  });

  it("takes the manifest's well-typed recolour parameters and the team's colours as fractions", () => {
    expect(recolourOf({ classPlateHue: 30, classBaseS: "x", rangeC: [10, 200], satVal: [1] }, [0xff0000, 0x00ff00, 0x0000ff])).toEqual({
      classPlateHue: 30, rangeC: [10, 200], teamPrimary: [1, 0, 0], teamSecondary: [0, 1, 0], teamTertiary: [0, 0, 1],
    });
    expect(recolourOf(undefined, null)).toEqual({});
  });
});
