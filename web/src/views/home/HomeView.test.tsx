import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { appStore } from "../../stores/appStore";
import HomeView from "./HomeView";

beforeEach(() => appStore.setState({ activeView: "home" }));
afterEach(cleanup);

describe("home page", () => {
  it("offers two small cards to a non-administrator", () => {
    render(<HomeView />);
    expect(screen.getByText("Develop")).toBeTruthy();
    expect(screen.getByText("Settings")).toBeTruthy();
    expect(screen.queryByText("Admin")).toBeNull();
  });

  it("opens the develop page, and a card's action shows its view and leaves the page", async () => {
    render(<HomeView />);
    fireEvent.click(screen.getByText("Develop"));
    expect(screen.getByText("Classic Editors")).toBeTruthy();
    expect(screen.getByText("Studio Tools")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByText("Training Range")));
    expect(appStore.getState().activeView).toBe("playground");
    expect(screen.queryByText("Classic Editors")).toBeNull();

    fireEvent.click(screen.getByText("Develop"));
    fireEvent.click(screen.getByText("LVL Viewer"));
    expect(appStore.getState().activeView).toBe("map-viewer");
  });
});
