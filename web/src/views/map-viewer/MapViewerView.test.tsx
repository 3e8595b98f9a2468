import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLevelWindows } from "../../levelViewer/levelWindows";
import { mapViewerStore } from "../../services/mapViewerStore";
import MapViewerView from "./MapViewerView";

describe("MapViewerView", () => {
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    for (const w of useLevelWindows.getState().windows) useLevelWindows.getState().closeWindow(w.id);
  });
  afterEach(() => cleanup());

  it("offers open, new and the recent maps with no level", () => {
    mapViewerStore.setState({ recentMaps: ["/zone/dunes.lvl"] });
    render(<MapViewerView />);
    expect(screen.getByText("No Map Loaded")).toBeTruthy();
    expect(screen.getByTitle("/zone/dunes.lvl").textContent).toBe("dunes.lvl");
  });

  it("opens a new blank level as a window and reports unsaved edits to the close question", () => {
    render(<MapViewerView />);
    fireEvent.click(screen.getAllByText("+ New Blank Map")[0]);
    expect(screen.getByText("Untitled.lvl")).toBeTruthy();
    const w = useLevelWindows.getState().active()!;
    expect([w.level.data.width, w.level.data.floors[0].id]).toEqual([256, "default.zpk"]);
    useLevelWindows.getState().markUnsaved(w.id, true);
    expect(useLevelWindows.getState().unsavedNames()).toEqual(["Untitled.lvl"]);
    fireEvent.click(screen.getByText("Advanced ▾"));
    fireEvent.click(screen.getByText("Fix Floating Point Positions"));
    expect(screen.getByText("No map loaded or no entities to fix.")).toBeTruthy();
  });
});
