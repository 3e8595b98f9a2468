import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createHdSettingsStore } from "../../stores/hdSettingsStore";
import { autoSun } from "../../render/hd/sunMotion";
import { HdSpritesPanel, mappedSpriteCounts } from "./HdSpritesPanel";

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe("HD sprites panel", () => {
  it("counts mappings per archive, largest first", () => {
    expect(mappedSpriteCounts([{ bloName: "b.blo" }, { bloName: "a.blo" }, { bloName: "b.blo" }, { bloName: "c.blo" }])).toEqual([
      { bloName: "b.blo", count: 2 }, { bloName: "a.blo", count: 1 }, { bloName: "c.blo", count: 1 },
    ]);
  });

  it("edits the store: overlay, blend, lighting with its sun controls, bake request, cinematic controls with auto sun", () => {
    const store = createHdSettingsStore();
    render(<HdSpritesPanel store={store} mappings={[{ bloName: "x.blo" }, { bloName: "x.blo" }]} characterPack={<span>pack block</span>} />);
    expect(screen.getByText("Mapped Sprites (1 unique, 2 total)")).toBeTruthy();
    expect(screen.getByTestId("hd-character-pack-slot").textContent).toBe("pack block");

    fireEvent.click(screen.getByLabelText("HD Overlay Active"));
    fireEvent.change(screen.getByLabelText("Global Blend"), { target: { value: "40" } });
    expect([store.getState().hdEnabled, store.getState().globalBlend]).toEqual([true, 0.4]);

    expect(screen.queryByLabelText("Sun X")).toBeNull();
    fireEvent.click(screen.getByLabelText("Lighting"));
    fireEvent.change(screen.getByLabelText("Spec pow"), { target: { value: "64" } });
    expect([store.getState().lightingEnabled, store.getState().specPower, store.getState().bakeVersion]).toEqual([true, 64, 2]);
    expect(screen.queryByLabelText("Arc")).toBeNull();
    fireEvent.click(screen.getByLabelText("Sun orbit (auto-animate)"));
    expect(screen.getByLabelText("Arc")).toBeTruthy();

    fireEvent.click(screen.getByText("Bake now"));
    expect(screen.getByTestId("hd-bake-status").textContent).toBe("Bake queued…");

    expect(screen.queryByText("▶ Play cycle")).toBeNull();
    fireEvent.click(screen.getByLabelText("Cinematic lights + day/night"));
    fireEvent.change(screen.getByLabelText("Day/night phase"), { target: { value: "0.3" } });
    const s = store.getState();
    expect([s.cinematicEnabled, s.dayNightPhase, s.sunEnabled, s.sunDirZ, s.lightR]).toEqual([true, 0.3, true, autoSun(0.3).sunDirZ, autoSun(0.3).lightR]);
    fireEvent.click(screen.getByLabelText("Auto sun"));
    fireEvent.change(screen.getByLabelText("Day/night phase"), { target: { value: "0.75" } });
    expect([store.getState().dayNightPhase, store.getState().sunDirZ]).toEqual([0.75, autoSun(0.3).sunDirZ]);
  });

  it("says when there are no mappings", () => {
    render(<HdSpritesPanel store={createHdSettingsStore()} />);
    expect(screen.getByText("No mappings defined yet.")).toBeTruthy();
  });
});
