import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { mapViewerStore } from "../services/mapViewerStore";
import MinimapOnlyView from "./MinimapOnlyView";
import PaletteOnlyView from "./PaletteOnlyView";

describe("pop-out windows", () => {
  afterEach(() => cleanup());

  it("asks to open a map in the main window first when no archive folder is set", async () => {
    mapViewerStore.setState({ bloDirectory: "" });
    render(<PaletteOnlyView />);
    expect(await screen.findByText("No BLO directory configured. Open a map in the main window first.")).toBeTruthy();
  });

  it("shows No Map Loaded with the last map's name when the main window has shown none", async () => {
    localStorage.setItem("palette_map_name", "dunes.lvl");
    localStorage.removeItem("palette_current_map_path");
    mapViewerStore.setState({ bloDirectory: "/c", zpkIndex: new Map([["a", { bloPath: "/c/a.blo", entryName: "a.zpk" }]]), isIndexing: false, indexBuilt: true });
    render(<MinimapOnlyView />);
    expect(await screen.findByText("No Map Loaded")).toBeTruthy();
    expect(screen.getByText("Last map: dunes.lvl")).toBeTruthy();
  });
});
