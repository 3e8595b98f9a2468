import { beforeEach, describe, expect, it, vi } from "vitest";
import { autoImportLegacyBindings, IMPORT_RECORD_KEY } from "./autoImport";
import { createKeyBindingStore } from "./keyBindingStore";

const profiles = [
  { profile: 0, login_name: null, bound_actions: 0, zone_count: 0 },
  { profile: 1, login_name: "a", bound_actions: 2, zone_count: 0 },
  { profile: 4, login_name: "b", bound_actions: 5, zone_count: 3 },
];

function fakeCall(last: number | null) {
  return vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    if (cmd === "read_legacy_profiles") return profiles;
    if (cmd === "read_legacy_last_profile") return last;
    return { profile: args?.profile, login_name: null, keyboard: [0, 0, 87 << 18], zones: [] };
  }) as never;
}

beforeEach(() => localStorage.clear());

describe("automatic legacy import", () => {
  it("takes the last profile, else the fullest, and runs only once", async () => {
    const store = createKeyBindingStore(null);
    expect(await autoImportLegacyBindings(fakeCall(1), store)).toBe("Imported Morvask keybindings from Profile 1");
    expect(store.getState().keybindings.find((b) => b.action === "Forward")?.key).toBe("KeyW");
    expect(JSON.parse(localStorage.getItem(IMPORT_RECORD_KEY)!)).toMatchObject({ source: "auto", profile: 1 });
    const again = fakeCall(1);
    expect(await autoImportLegacyBindings(again, store)).toBeUndefined();
    expect(again).not.toHaveBeenCalled();
    localStorage.clear();
    expect(await autoImportLegacyBindings(fakeCall(0), createKeyBindingStore(null))).toBe("Imported Morvask keybindings from Profile 4");
  });

  it("logs a failure and records nothing", async () => {
    const log = vi.fn();
    const call = vi.fn(async () => {
      throw new Error("no registry");
    }) as never;
    expect(await autoImportLegacyBindings(call, createKeyBindingStore(null), log)).toBeUndefined();
    expect(log).toHaveBeenCalledWith("[LegacyImport] auto-import failed: no registry");
    expect(localStorage.getItem(IMPORT_RECORD_KEY)).toBeNull();
  });
});

describe("import banner", () => {
  it("shows the automatic import with details until dismissed; an unreadable record lets the import run again", async () => {
    const { cleanup, fireEvent, render, screen } = await import("@testing-library/react");
    const { createElement } = await import("react");
    const { ImportBanner } = await import("./ImportBanner");
    const store = createKeyBindingStore(null);
    await autoImportLegacyBindings(fakeCall(null), store);
    render(createElement(ImportBanner));
    expect(screen.getByTestId("import-banner").textContent).toContain("Inherited your Morvask keybindings from Profile 4");
    fireEvent.click(screen.getByText("Details"));
    expect(screen.getByText("Hide details")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Dismiss"));
    expect(screen.queryByTestId("import-banner")).toBeNull();
    cleanup();
    render(createElement(ImportBanner));
    expect(screen.queryByTestId("import-banner")).toBeNull();
    cleanup();
    localStorage.setItem(IMPORT_RECORD_KEY, "{not json");
    expect(await autoImportLegacyBindings(fakeCall(null), createKeyBindingStore(null))).toBe("Imported Morvask keybindings from Profile 4");
  });
});
