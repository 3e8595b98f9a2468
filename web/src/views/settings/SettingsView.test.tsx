import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const openDialog = vi.fn();
vi.mock("../../ipc/shellApi", () => ({ openDialog: (...a: unknown[]) => openDialog(...a) }));

const { default: SettingsView } = await import("./SettingsView");
const { appStore } = await import("../../stores/appStore");

beforeEach(() => {
  localStorage.clear();
  openDialog.mockReset();
  appStore.setState({
    upscaledAssetCategories: ["map objects"],
    morvaskInstallPath: "",
    copyToInstall: true,
    advancedMode: false,
    mapFolderPath: "",
  });
});
afterEach(cleanup);

describe("settings page", () => {
  it("adds a trimmed category once and never removes the last one", () => {
    render(<SettingsView />);
    expect(screen.queryByLabelText("Remove map objects")).toBeNull();
    const field = screen.getByLabelText("New category");
    for (const typed of ["  walls ", "walls", "   "]) {
      fireEvent.change(field, { target: { value: typed } });
      fireEvent.keyDown(field, { key: "Enter" });
    }
    expect(appStore.getState().upscaledAssetCategories).toEqual(["map objects", "walls"]);
    fireEvent.click(screen.getByLabelText("Remove map objects"));
    expect(appStore.getState().upscaledAssetCategories).toEqual(["walls"]);
    expect(screen.queryByLabelText("Remove walls")).toBeNull();
  });

  it("keeps the install copy checkbox unticked and disabled until the path is set", () => {
    render(<SettingsView />);
    const box = screen.getByLabelText("Copy to install directory") as HTMLInputElement;
    expect(box.disabled).toBe(true);
    expect(box.checked).toBe(false);
    fireEvent.change(screen.getByLabelText("Install Directory:"), { target: { value: "/games/morvask" } });
    expect(box.disabled).toBe(false);
    expect(box.checked).toBe(true);
    expect(localStorage.getItem("morvask_install_path")).toBe("/games/morvask");
  });

  it("stores a folder chosen in the dialog and ignores a cancelled or failed one", async () => {
    render(<SettingsView />);
    const browse = () => screen.getAllByText("Browse")[0];
    openDialog.mockResolvedValueOnce("/games/morvask/maps");
    await act(async () => fireEvent.click(browse()));
    expect(openDialog).toHaveBeenCalledWith({ multiple: false, defaultPath: undefined, directory: true });
    expect(appStore.getState().mapFolderPath).toBe("/games/morvask/maps");

    openDialog.mockResolvedValueOnce(null);
    await act(async () => fireEvent.click(browse()));
    expect(openDialog).toHaveBeenLastCalledWith({ multiple: false, defaultPath: "/games/morvask/maps", directory: true });
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    openDialog.mockRejectedValueOnce("dialog unavailable");
    await act(async () => fireEvent.click(browse()));
    expect(logged).toHaveBeenCalledWith("Failed to open folder dialog:", "dialog unavailable");
    expect(appStore.getState().mapFolderPath).toBe("/games/morvask/maps");
  });

  it("describes the interface mode it is in", () => {
    render(<SettingsView />);
    expect(screen.getByText("Showing simplified interface with core features only")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Advanced Mode"));
    expect(screen.getByText("Showing all features including experimental tools and development utilities")).toBeTruthy();
    expect(localStorage.getItem("advanced_mode")).toBe("true");
  });
});
