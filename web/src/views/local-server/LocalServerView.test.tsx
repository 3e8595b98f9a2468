import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const backend = vi.hoisted(() => ({
  calls: [] as [string, unknown][],
  answers: {} as Record<string, unknown>,
}));
vi.mock("../../ipc/transport", () => ({
  invoke: async (cmd: string, args?: unknown) => {
    backend.calls.push([cmd, args]);
    const answer = backend.answers[cmd];
    if (answer instanceof Error) throw answer.message;
    return typeof answer === "function" ? answer(args) : answer;
  },
  listen: async () => () => {},
  emit: async () => {},
}));

const { default: LocalServerView } = await import("./LocalServerView");
const { useLocalServerStore } = await import("../../stores/useLocalServerStore");
const { useAppStore } = await import("../../stores/useAppStore");

const config = { zone_config: "", game_type: "", zone_name: "Local Test Zone", zone_description: "", bind_ip: "0.0.0.0", bind_port: "43213", max_players: "5" };
const runtime = {
  dotnet_installed: false,
  wsl_installed: false,
  runtime_mode: "none",
  private_runtime_installed: false,
  system_runtime_versions: [],
  private_runtime_versions: [],
  required_major: null,
  requirement_met: false,
};

beforeEach(() => {
  backend.calls = [];
  backend.answers = {
    detect_runtime: runtime,
    detect_steam_morvask_path: "/games/tessaril",
    validate_server_path: true,
    file_exists: true,
    list_zone_configs: ["arena.cfg", "dodgeball.cfg"],
    list_game_types: ["GameType_Blank", "GameType_CTF"],
    read_server_config: config,
    write_server_config: null,
    read_zone_level_config: { lvl_file: "", veh_file: "", itm_file: "", rpg_file: "", nws_file: "", lio_file: "" },
    list_asset_files: [],
    download_server_release: "/data/server",
    sync_github_folders: 3,
    sync_scripts_xml: 0,
    sync_morvask_assets: null,
    check_assets_stale: [0, 10],
    os_bots_available: false,
    zone_arena_caps: [0, 0, 0],
  };
  localStorage.clear();
  useLocalServerStore.setState({ setupComplete: false, setupStep: 0, serverPath: "", serverPathValid: false, serverConfig: null, runtimeChecked: false, morvaskInstallPath: "" });
  useAppStore.setState({ pendingPlayTest: false });
});
afterEach(cleanup);

const settle = () => act(async () => {});
const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("local-server view", () => {
  it("walks the wizard: runtime, download, install, zone defaults, then the server page", async () => {
    render(<LocalServerView />);
    await settle();
    expect(screen.getByText("Server & Bots")).toBeTruthy();
    expect(screen.getByText(/No .NET runtime found — the exact version/)).toBeTruthy();
    fireEvent.click(button("Next"));

    expect(button("Next").disabled).toBe(true);
    fireEvent.click(button("Download Latest Release"));
    await settle();
    expect(screen.getByText("Server ready at: /data/server")).toBeTruthy();
    const order = backend.calls.map(([cmd]) => cmd);
    expect(order.indexOf("download_server_release")).toBeLessThan(order.indexOf("sync_github_folders"));
    expect(order.indexOf("sync_github_folders")).toBeLessThan(order.indexOf("sync_scripts_xml"));
    fireEvent.click(button("Next"));

    // the detected install was taken as the install path; Next waits for a sync or a skip
    expect((screen.getByLabelText("Morvask install path") as HTMLInputElement).value).toBe("/games/tessaril");
    expect(button("Next").disabled).toBe(true);
    fireEvent.click(button("Skip for now"));
    fireEvent.click(button("Next"));
    await settle();

    expect(backend.calls.filter(([cmd]) => cmd === "write_server_config").at(-1)?.[1]).toMatchObject({
      config: { zone_config: "dodgeball.cfg", game_type: "GameType_Blank" },
    });
    fireEvent.click(button("Complete Setup"));
    await settle();
    expect(localStorage.getItem("local_server_setup_complete")).toBe("true");
    expect(screen.getByTestId("server-status").textContent).toBe("Stopped");
    expect(screen.getByText("No output yet.")).toBeTruthy();
    expect(screen.getByTestId("zone-address").textContent).toBe("127.0.0.1:43213");
    // 8 chaos bots and the player overflow max players 5
    expect(screen.getByTestId("bots-warning").textContent).toMatch(/^8 bots \+ you = 9, but server.xml max players is 5/);
  });

  it("a play-test request waits for setup, then runs the restart once", async () => {
    backend.answers.kill_morvask = null;
    useAppStore.setState({ pendingPlayTest: true });
    render(<LocalServerView />);
    await settle();
    expect(useAppStore.getState().pendingPlayTest).toBe(true);
    expect(backend.calls.some(([cmd]) => cmd === "kill_morvask")).toBe(false);
    act(() => useLocalServerStore.getState().completeSetup());
    await settle();
    expect(useAppStore.getState().pendingPlayTest).toBe(false);
    expect(backend.calls.filter(([cmd]) => cmd === "kill_morvask")).toHaveLength(1);
  });
});
