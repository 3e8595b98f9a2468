import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../ipc/shellApi", () => ({
  appVersion: vi.fn(async () => "1.9.10"),
  askDialog: vi.fn(async () => true),
  openDialog: vi.fn(async () => null),
  openUrl: vi.fn(async () => {}),
  windowControl: {
    labels: vi.fn(async () => ["main"]),
    onCloseRequested: vi.fn(async () => () => {}),
  },
}));

const { default: App } = await import("./App");
const { appStore } = await import("../stores/appStore");
const shellApi = await import("../ipc/shellApi");
const { useAssetPackStore } = await import("../stores/useAssetPackStore");

async function renderApp() {
  const view = render(<App />);
  await act(async () => {
    await vi.dynamicImportSettled();
  });
  return view;
}

beforeEach(() => {
  localStorage.clear();
  appStore.setState({ advancedMode: false, activeView: "home", playgroundFullscreen: false });
});
afterEach(cleanup);

describe("application root", () => {
  it("hides the sidebar on home in simple mode and shows it on the library", async () => {
    await renderApp();
    expect(await screen.findByText("Play Morvask")).toBeTruthy();
    expect(screen.queryByRole("navigation")).toBeNull();
    await act(async () => appStore.getState().setActiveView("library"));
    const nav = screen.getByRole("navigation");
    expect([...nav.querySelectorAll("[data-view]")].map((b) => b.getAttribute("data-view"))).toEqual([
      "home",
      "playground",
      "settings",
    ]);
  });

  it("shows the home view for an id without a view and keeps the id", async () => {
    appStore.setState({ activeView: "no-such-view" });
    await renderApp();
    expect(await screen.findByText("Play Morvask")).toBeTruthy();
    expect(appStore.getState().activeView).toBe("no-such-view");
  });

  it("registers the main window's close handling and shows the version", async () => {
    appStore.setState({ advancedMode: true });
    await renderApp();
    expect(shellApi.windowControl.onCloseRequested).toHaveBeenCalledWith("main", expect.any(Function));
    expect(await screen.findByText("v1.9.10")).toBeTruthy();
    expect(screen.queryByText("Legacy Tools")).toBeNull();
    await act(async () => screen.getByTitle("Expand").click());
    expect(screen.getByText("Legacy Tools")).toBeTruthy();
    expect(screen.getByText("Collapse")).toBeTruthy();
  });

  it("navigates from home to the settings page and back", async () => {
    await renderApp();
    await act(async () => (await screen.findByText("Settings")).click());
    expect(await screen.findByText("Interface Mode")).toBeTruthy();
    expect(appStore.getState().activeView).toBe("settings");
    expect(localStorage.getItem("active_view")).toBe("settings");
  });

  it("opens the asset-pack dialog instead of a view that needs the pack, and Skip for Now keeps the view", async () => {
    await renderApp();
    await act(async () => useAssetPackStore.setState({ status: { installed: false, path: null, version: null } }));
    await act(async () => appStore.getState().setActiveView("map-editor"));
    expect(await screen.findByRole("dialog", { name: "Asset Pack Setup" })).toBeTruthy();
    expect(appStore.getState().activeView).toBe("home");
    await act(async () => screen.getByRole("button", { name: "Skip for Now" }).click());
    expect(screen.queryByRole("dialog", { name: "Asset Pack Setup" })).toBeNull();
    expect(appStore.getState().activeView).toBe("home");
  });

  it("plays the installed pack's map in the editor's play mode", async () => {
    await renderApp();
    await act(async () => useAssetPackStore.setState({ status: { installed: true, path: "/data/assets/", version: "1" } }));
    appStore.getState().setActiveView("play-morvask");
    expect(appStore.getState()).toMatchObject({ activeView: "map-editor", pendingMapToLoad: "/data/assets/imap/map.imap", pendingPlayMode: true });
    await act(async () => appStore.getState().setActiveView("home"));
  });
});
