import { beforeEach, describe, expect, it } from "vitest";
import { cinematicLightingOf, createHdSettingsStore, HD_DEFAULTS, HD_SPRITES_KEY, HD_UI_KEY, NORMAL_FOLDER_KEY, readHdPersisted } from "./hdSettingsStore";

const stored = () => JSON.parse(localStorage.getItem(HD_UI_KEY) ?? "null");
const mapping = (id: string, bloName = "a.blo", zpkName = "x.zpk") => ({ id, bloName, zpkName, enabled: true });

beforeEach(() => localStorage.clear());

describe("HD settings", () => {
  it("starts from the defaults, with stored values over them and a missing value defaulted", () => {
    expect(createHdSettingsStore().getState()).toMatchObject({ ...HD_DEFAULTS, hdEnabled: false, bakeVersion: 0, bakeRequest: 0, bakeStatus: null, normalMapFolder: null });
    localStorage.setItem(HD_UI_KEY, JSON.stringify({ ambient: 0.2, sunOrbit: true, hdEnabled: true, specPower: "x", globalBlend: 1.5 }));
    localStorage.setItem(NORMAL_FOLDER_KEY, "/hd/normals");
    const s = createHdSettingsStore().getState();
    expect([s.ambient, s.sunOrbit, s.specPower, s.globalBlend, s.hdEnabled, s.normalMapFolder]).toEqual([0.2, true, 24, 1, false, "/hd/normals"]);
    localStorage.setItem(HD_UI_KEY, "{broken");
    expect(createHdSettingsStore().getState().ambient).toBe(0.5);
  });

  it("persists the settings on every change, but never hdEnabled or the bake counters", () => {
    const store = createHdSettingsStore();
    const s = () => store.getState();
    s().setGlobalBlend(1.5);
    expect(s().globalBlend).toBe(1);
    s().setGlobalBlend(-2);
    expect(stored().globalBlend).toBe(0);
    s().setHdEnabled(true);
    s().setCinematicEnabled(true);
    s().setCinematicParam({ dayNightPhase: 0.8, pointLightRadius: 128 });
    s().setUseBakedLighting(false);
    expect(stored()).toMatchObject({ cinematicEnabled: true, dayNightPhase: 0.8, pointLightRadius: 128, useBakedLighting: false });
    expect(Object.keys(stored()).sort()).toEqual(Object.keys(HD_DEFAULTS).sort());
    expect(createHdSettingsStore().getState()).toMatchObject({ hdEnabled: false, dayNightPhase: 0.8, useBakedLighting: false });
  });

  it("counts lighting changes and bake requests", () => {
    const store = createHdSettingsStore();
    const s = () => store.getState();
    s().setLightingEnabled(true);
    s().setLightingParam({ sunDirX: -0.3, specPower: 64 });
    s().setCinematicParam({ dayNightStrength: 0.1 });
    expect([s().bakeVersion, s().sunDirX, stored().specPower, stored().lightingEnabled]).toEqual([2, -0.3, 64, true]);
    s().requestBake();
    s().requestBake();
    expect([s().bakeRequest, s().bakeStatus]).toEqual([2, "Bake queued…"]);
    s().setBakeStatus("Baked 3 sprites → 1 atlas page — applies on map reload");
    expect(s().bakeStatus).toMatch(/^Baked 3/);
    expect(stored().bakeRequest).toBeUndefined();
  });

  it("stores and removes the normal-map folder under its own key", () => {
    const store = createHdSettingsStore();
    store.getState().setNormalMapFolder("/n");
    expect(localStorage.getItem(NORMAL_FOLDER_KEY)).toBe("/n");
    store.getState().setNormalMapFolder(null);
    expect([localStorage.getItem(NORMAL_FOLDER_KEY), store.getState().normalMapFolder]).toEqual([null, null]);
  });

  it("gives the world lighting the cinematic switches, clamped", () => {
    expect(cinematicLightingOf(readHdPersisted({ cinematicEnabled: true, dayNightPhase: 0.7, dayNightStrength: 3, pointLightRadius: 90, pointLightIntensity: 5 }))).toEqual({ enabled: true, phase: 0.7, strength: 1, lightRadius: 90, lightIntensity: 2 });
    expect(cinematicLightingOf(readHdPersisted({ cinematicEnabled: "yes", dayNightPhase: "x" }))).toEqual({ enabled: false, phase: 0.25, strength: 0.6, lightRadius: 72, lightIntensity: 1 });
  });
});

describe("HD sprite mappings", () => {
  it("adds, looks up, moves, toggles and removes mappings, persisting each change", () => {
    const store = createHdSettingsStore();
    const s = () => store.getState();
    s().addMapping(mapping("m1"));
    s().addMapping(mapping("m2", "b.blo", "y.zpk"));
    expect(s().getMappingForZpk("a.blo", "x.zpk")?.id).toBe("m1");
    s().updateMapping("m1", { zpkName: "z.zpk" });
    expect([s().getMappingForZpk("a.blo", "x.zpk"), s().getMappingForZpk("a.blo", "z.zpk")?.id]).toEqual([null, "m1"]);
    s().toggleMapping("m1");
    expect(s().mappings.m1.enabled).toBe(false);
    s().startAlignment("m2");
    expect(s().alignment).toEqual({ mappingId: "m2", lockAspectRatio: true, blendAlpha: 0.5, zoom: 2, isDragging: false, dragMode: "none" });
    s().updateAlignment({ zoom: 4 });
    s().removeMapping("m2");
    expect([s().alignment, s().getMappingForZpk("b.blo", "y.zpk")]).toEqual([null, null]);
    expect(Object.keys(JSON.parse(localStorage.getItem(HD_SPRITES_KEY)!).mappings)).toEqual(["m1"]);
    expect(createHdSettingsStore().getState().getMappingForZpk("a.blo", "z.zpk")?.enabled).toBe(false);
  });

  it("exports and imports the list; text that is not JSON or has no mappings changes nothing", () => {
    const store = createHdSettingsStore();
    const s = () => store.getState();
    s().addMapping(mapping("m1"));
    const text = s().exportMappings();
    expect(text.split("\n")[1]).toBe('  "version": 1,');
    for (const bad of ["not json", "{}", '{"mappings": 3}']) {
      s().importMappings(bad);
      expect(Object.keys(s().mappings)).toEqual(["m1"]);
    }
    s().importMappings(JSON.stringify({ mappings: { k: mapping("k", "c.blo", "w.zpk") } }));
    expect([Object.keys(s().mappings), s().getMappingForZpk("c.blo", "w.zpk")?.id, s().getMappingForZpk("a.blo", "x.zpk")]).toEqual([["k"], "k", null]);
    s().importMappings(text);
    expect(Object.keys(s().mappings)).toEqual(["m1"]);
  });
});
