import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const calls: [string, unknown][] = [];
let answers: Record<string, (args: Record<string, unknown>) => unknown> = {};
vi.mock("../../ipc/transport", () => ({
  invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
    calls.push([cmd, args]);
    const answer = answers[cmd];
    if (!answer) throw `Command ${cmd} not found`;
    return answer(args);
  },
  listen: async () => () => undefined,
}));

const pickDirectory = vi.fn(async (): Promise<string | null> => null);
vi.mock("../../services/fileAccess", () => ({
  pickDirectory: () => pickDirectory(),
  readTextAt: async (path: string) => {
    if (path === "/srv/assets/twin.cfg") return "[NamedArena0]\nname=Public\n";
    throw new Error("missing");
  },
}));

const switchArena = vi.fn(async () => undefined);
const listeners = new Set<(e: unknown) => void>();
vi.mock("../../net/netController", () => ({
  netController: {
    state: "disconnected",
    switchArena: (...a: unknown[]) => switchArena(...(a as [])),
    disconnect: async () => undefined,
    on: (l: (e: unknown) => void) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  },
}));

const { default: LauncherView } = await import("./LauncherView");
const { useLocalServerStore } = await import("../../stores/useLocalServerStore");
const { useAuthStore } = await import("../../account/services");
const { appStore } = await import("../../stores/appStore");

const DIGEST = "5f4dcc3b5aa765d61d8327deb882cf99";

beforeEach(() => {
  localStorage.clear();
  calls.length = 0;
  switchArena.mockClear();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  useLocalServerStore.setState({ serverPath: "/srv", serverStatus: "running", autoJoinAddr: null });
  useAuthStore.setState({ alias: "Ace", loggedInAccount: null, authTicket: null });
  answers = {
    detect_steam_morvask_path: () => "/game",
    net_detect_account_url: () => "http://127.0.0.1:1010",
    net_read_saved_credentials: () => ["Pilot", DIGEST],
    read_server_config: () => ({
      zone_config: "twin.cfg", game_type: "", zone_name: "My Local", zone_description: "",
      bind_ip: "0.0.0.0", bind_port: "1337", max_players: "8",
    }),
    net_probe_zone_population: (a) => (a.zones as [string, number][]).map(([h, p]) => [h, p, 2, 12]),
    net_detect_directory_url: () => null,
    default_directory_url: () => "http://127.0.0.1:9/directory/",
    net_fetch_directory: () => [
      { name: "Remote Zone", description: "far away", player_count: 5, ip: "10.1.1.1", port: 2000 },
    ],
    net_ping_zones: (a) => (a.zones as [string, number][]).map(([h, p]) => [h, p, 64, true]),
    net_set_morvask_path: () => null,
    net_account_login: () => ({ username: "Pilot", ticket_id: "T-9" }),
    net_save_credentials: () => null,
  };
});
afterEach(cleanup);

describe("zone launcher view", () => {
  it("lists the local zone first and the directory's zone with its probes", async () => {
    render(<LauncherView />);
    await waitFor(() => expect(screen.getAllByTestId("zone-row")).toHaveLength(2));
    const rows = screen.getAllByTestId("zone-row");
    expect(rows[0].textContent).toContain("My Local");
    expect(rows[0].textContent).toContain("SRV");
    await waitFor(() => expect(rows[1].textContent).toMatch(/Remote Zone.*2.*10 ms/));
  });

  it("a second login with only the saved digest sends it hashed and saves the same digest", async () => {
    render(<LauncherView />);
    const password = await screen.findByPlaceholderText("••••••••");
    expect((password as HTMLInputElement).value).toBe("");
    await waitFor(() => expect((screen.getByPlaceholderText("Account") as HTMLInputElement).value).toBe("Pilot"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Login" })));
    await screen.findByTestId("logged-in-account");
    expect(calls).toContainEqual(["net_account_login", { accountUrl: "http://127.0.0.1:1010", username: "Pilot", password: DIGEST, isHashed: true }]);
    expect(calls).toContainEqual(["net_save_credentials", { username: "Pilot", password: DIGEST, isHashed: true }]);
    expect(useAuthStore.getState()).toMatchObject({ loggedInAccount: "Pilot", authTicket: "T-9" });
    const logged = (console.log as ReturnType<typeof vi.fn>).mock.calls.flat().join(" ");
    expect(logged).not.toContain(DIGEST);
  });

  it("double-click enters the local zone with the alias and its first named arena", async () => {
    render(<LauncherView />);
    const row = await screen.findByText("My Local");
    await screen.findByText("Arena: Public");
    await act(async () => fireEvent.doubleClick(row));
    await waitFor(() => expect(switchArena).toHaveBeenCalledWith("127.0.0.1:1337", "Ace", "Public", ""));
    expect(localStorage.getItem("pendingZoneMode")).toBe("all");
    act(() => listeners.forEach((l) => l({ type: "ArenaEntered" })));
    expect(screen.getByTestId("launcher-status").textContent).toBe("In zone (multiplayer)");
  });

  it("without a game install asks for the folder and accepts one that holds the game's archives", async () => {
    appStore.setState({ morvaskInstallPath: "" });
    answers.detect_steam_morvask_path = () => null;
    answers.file_exists = (a) => a.path === "/games/real/uiwav.blo";
    render(<LauncherView />);
    await screen.findByText("No Morvask install was detected on this machine");
    pickDirectory.mockResolvedValueOnce("/tmp/empty");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Browse for Install Folder…" })));
    await screen.findByText('No .blo files found in "/tmp/empty" — is this the Tessaril install folder?');
    pickDirectory.mockResolvedValueOnce("/games/real");
    fireEvent.click(screen.getByLabelText("Don't ask again"));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Browse for Install Folder…" })));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(appStore.getState().morvaskInstallPath).toBe("/games/real");
    expect(localStorage.getItem("mzs_skip_game_files_modal")).toBe("true");
    expect(calls).toContainEqual(["net_detect_account_url", { morvaskPath: "/games/real" }]);
  });
});
