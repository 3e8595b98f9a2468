import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createKeyBindingStore } from "./keyBindingStore";
import { LegacyImportDialog } from "./LegacyImportDialog";

afterEach(cleanup);

describe("legacy import dialog", () => {
  it("imports a picked profile and records the import", async () => {
    const store = createKeyBindingStore(null);
    const keyboard: number[] = [];
    keyboard[2] = 87 << 18;
    const call = vi.fn(async (cmd: string) => {
      if (cmd === "read_legacy_profiles") {
        return [
          { profile: 0, login_name: null, bound_actions: 0, zone_count: 0 },
          { profile: 3, login_name: "ace", bound_actions: 1, zone_count: 1 },
        ];
      }
      return { profile: 3, login_name: "ace", keyboard, zones: [{ cfg_file: "a.cfg", items: [4], keys: [2] }] };
    }) as never;
    const onDone = vi.fn();
    render(<LegacyImportDialog store={store} call={call} onClose={vi.fn()} onDone={onDone} />);
    const empty = await screen.findByText(/Profile 0/);
    expect((empty as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByText(/Profile 3/));
    await screen.findByText("Forward: Up → W");
    fireEvent.click(screen.getByText("Apply Import"));
    expect(onDone).toHaveBeenCalledWith("Imported 1 binding change and 1 zone layout from Profile 3.");
    expect(store.getState().keybindings.find((b) => b.action === "Forward")?.key).toBe("KeyW");
    expect(store.getState().zoneWeaponSlots["a.cfg::default"][1].itemId).toBe(4);
    expect(JSON.parse(localStorage.getItem("legacy-keybindings-import")!)).toMatchObject({ profile: 3, source: "manual" });
  });

  it("shows a registry failure", async () => {
    const call = vi.fn(async () => {
      throw new Error("no registry");
    }) as never;
    render(<LegacyImportDialog call={call} store={createKeyBindingStore(null)} onClose={vi.fn()} />);
    await waitFor(() => expect(screen.getByText("Failed to read registry: no registry")).toBeTruthy());
  });
});
