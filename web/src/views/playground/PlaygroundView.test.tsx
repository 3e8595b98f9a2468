import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("../../services/fileAccess", () => ({
  pickOpenFile: vi.fn(async () => null),
  readTextAt: vi.fn(async (p: string) => {
    throw new Error(`cannot read ${p}`);
  }),
  readBinaryAt: vi.fn(async () => new Uint8Array()),
  extractBloEntryChecked: vi.fn(async () => new Uint8Array()),
  pickSaveFile: vi.fn(async () => null),
  writeTextAt: vi.fn(async () => {}),
}));

vi.mock("../launcher/LauncherView", () => ({ default: () => <div>zone launcher</div> }));

afterEach(cleanup);

// The first import of the view transforms the whole game module graph, which on a busy
// machine takes longer than the default limit.
const FIRST_IMPORT_LIMIT_MS = 120_000;

describe("playground view", () => {
  it("shows the launcher with recent zones and the error of a failed entry", async () => {
    localStorage.setItem("playground_recent_cfgs", JSON.stringify(["/zones/alpha.cfg"]));
    const { default: PlaygroundView } = await import("./PlaygroundView");
    render(<PlaygroundView />);
    expect(screen.getByText("Load Zone Config")).toBeTruthy();
    expect(screen.getByText("zone launcher")).toBeTruthy();
    fireEvent.click(screen.getByText("alpha.cfg"));
    await waitFor(() => expect(screen.getByTestId("playground-error").textContent).toBe("cannot read /zones/alpha.cfg"));
    const { useAppStore } = await import("../../stores/useAppStore");
    useAppStore.setState({ pendingZoneCfg: "/zones/beta.cfg" });
    await waitFor(() => expect(screen.getByTestId("playground-error").textContent).toBe("cannot read /zones/beta.cfg"));
    expect(useAppStore.getState().pendingZoneCfg).toBeNull();
  }, FIRST_IMPORT_LIMIT_MS);

  it("leaving the playground ends the play session", async () => {
    const { clientTracking } = await import("../../account/services");
    const end = vi.spyOn(clientTracking, "endSession").mockResolvedValue();
    const { default: PlaygroundView } = await import("./PlaygroundView");
    const view = render(<PlaygroundView />);
    expect(end).not.toHaveBeenCalled();
    view.unmount();
    expect(end).toHaveBeenCalledTimes(1);
  });
});
