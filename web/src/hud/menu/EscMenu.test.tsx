import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { EscMenu, type EscMenuProps } from "./EscMenu";
import { usePlaygroundStore } from "../../stores/useGameStores";
import type { MenuPage } from "./escMenu";
import type { MenuGameLinks } from "./menuLinks";

afterEach(cleanup);

const gameLinks = (over: Partial<MenuGameLinks> = {}): MenuGameLinks => ({
  volume: () => 50, setVolume: () => {}, aimMode: () => "mouse", toggleAimMode: () => {}, gameSpeed: () => 1, setGameSpeed: () => {},
  sendAllowSpectator: async () => {}, sendChat: () => {}, runCommand: () => {}, weapons: () => [], generateWaypoints: () => [],
  scoreboard: () => [
    { name: "Ann", team: "Red", ping: 40, vehicle: "Tank", kills: 3, deaths: 0, bounty: 5, hp: 80, energy: 60, status: "alive", spectator: false },
    { name: "Spec", team: "spec", ping: 200, vehicle: "", kills: 0, deaths: 0, bounty: 0, hp: 0, energy: 0, status: "dead", spectator: true },
    { name: "Bob", team: "Blue", ping: 160, vehicle: "Tank", kills: 1, deaths: 2, bounty: 0, hp: 10, energy: 0, status: "alive", spectator: false },
  ],
  ...over,
});

function Host(props: Partial<EscMenuProps> & { start?: MenuPage; seen?: (p: MenuPage | null) => void }) {
  const [page, setPage] = useState<MenuPage | null>(props.start ?? "main");
  if (!page) return <div>closed</div>;
  return (
    <EscMenu
      page={page}
      onPage={(p) => {
        props.seen?.(p);
        setPage(p);
      }}
      connected
      arenas={[{ arena_name: "Lobby", player_count: 3 }]}
      joinArena={() => {}}
      requestArenaList={() => {}}
      charts={() => ({ scoreCharts: new Map(), displayCharts: new Map([["Lag / Chart", { title: "Lag / Chart", columns: "Name,Ping", rows: ["=evil,80", "bob,0"], receivedAt: 0 }]]) })}
      requestChart={() => {}}
      download={() => {}}
      now={() => 0}
      onResume={() => {}}
      onQuit={() => {}}
      onToggleFullscreen={() => {}}
      banners={{ selectedPlayer: () => null, sendBannerTo: async () => {} }}
      game={gameLinks()}
      uniforms={{ settings: () => ({ colours: null, classHue: 0, classSat: 0, classVal: 0 }), onChange: () => {}, serverColours: () => null, copyText: async () => {} }}
      {...props}
    />
  );
}

describe("ESC menu", () => {
  it("walks back page by page with ESC and closes on the main page", () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    render(<Host />);
    fireEvent.click(screen.getByText("Game Functions..."));
    fireEvent.click(screen.getByText("Change Arena..."));
    expect(screen.getByText("Lobby [3]")).toBeTruthy();
    fireEvent.keyDown(window, { code: "Escape" });
    expect(screen.getByText("Change Arena...")).toBeTruthy();
    fireEvent.keyDown(window, { code: "Escape" });
    fireEvent.keyDown(window, { code: "Escape" });
    expect(screen.getByText("closed")).toBeTruthy();
  });

  it("creates a private arena after the second press", () => {
    const joinArena = vi.fn();
    render(<Host start="create-arena" joinArena={joinArena} />);
    fireEvent.click(screen.getByText("Private (#)"));
    fireEvent.change(screen.getByPlaceholderText("e.g. Duel Night"), { target: { value: "Duel" } });
    fireEvent.click(screen.getByText("Create & Join"));
    expect(screen.getByTestId("create-arena-message").textContent).toBe("\"#Duel\" doesn't exist — press Create again to make it.");
    fireEvent.click(screen.getByText("Create & Join"));
    expect(joinArena).toHaveBeenCalledWith("#Duel");
  });

  it("exports a received chart as CSV under its title", () => {
    const download = vi.fn();
    render(<Host start="charts" download={download} />);
    fireEvent.click(screen.getByText("Lag / Chart"));
    fireEvent.click(screen.getByText("Export to File"));
    expect(download).toHaveBeenCalledWith("Lag_Chart.csv", "#,Name,Ping\r\n1,'=evil,80\r\n2,bob,0");
  });

  it("opens the uniform editor in place of the menu, writes its changes and copies the Colors line", async () => {
    vi.useFakeTimers();
    const onChange = vi.fn();
    const copyText = vi.fn(async () => {});
    const uniforms = { settings: () => ({ colours: null, classHue: 0, classSat: 0, classVal: 0 }), onChange, serverColours: () => [0xff0000, 0x00ff00, 0x0000ff], copyText };
    render(<Host start="game-functions" uniforms={uniforms} />);
    fireEvent.click(screen.getByText("Edit Uniform Colors..."));
    expect(screen.queryByTestId("esc-menu")).toBeNull();
    expect(screen.getByTestId("uniform-state").textContent).toBe("Using server team colors");
    fireEvent.keyDown(window, { key: "2", code: "Digit2" });
    fireEvent.change(screen.getByLabelText("Colour"), { target: { value: "#0A00AB" } });
    expect(screen.getByTestId("uniform-state").textContent).toBe("Custom colors active (local only)");
    vi.advanceTimersByTime(149);
    expect(onChange).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(onChange).toHaveBeenLastCalledWith({ colours: [{ r: 255, g: 0, b: 0 }, { r: 10, g: 0, b: 171 }, { r: 0, g: 0, b: 255 }], classHue: 0, classSat: 0, classVal: 0 });
    fireEvent.click(screen.getByText("Copy CFG"));
    expect(copyText).toHaveBeenCalledWith("Colors=0xFF0000,0x0A00AB,0x0000FF");
    fireEvent.click(screen.getByText("Reset"));
    vi.advanceTimersByTime(150);
    expect(onChange).toHaveBeenLastCalledWith({ colours: null, classHue: 0, classSat: 0, classVal: 0 });
    fireEvent.keyDown(window, { code: "Escape" });
    expect(screen.getByText("Edit Banner...")).toBeTruthy();
    vi.useRealTimers();
  });

  it("sends the banner to the ticked player only, after the confirmation", async () => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    const sendBannerTo = vi.fn(async () => {});
    let ticked: { id: number; alias: string } | null = null;
    render(<Host start="game-functions" banners={{ selectedPlayer: () => ticked, sendBannerTo }} />);
    fireEvent.click(screen.getByText("Edit Banner..."));
    fireEvent.click(screen.getByText("Send"));
    expect(screen.getByTestId("banner-status").textContent).toBe("No player ticked");
    ticked = { id: 7, alias: "Ann" };
    fireEvent.click(screen.getByText("Send"));
    fireEvent.click(screen.getByText("Yes"));
    expect(sendBannerTo).toHaveBeenCalledWith(7, expect.any(Uint8Array));
    expect((sendBannerTo.mock.calls[0] as unknown[])[1]).toHaveLength(432);
    expect(await screen.findByText("Sent to Ann")).toBeTruthy();
  });

  it("shows the live scoreboard without idle spectators, filtered by name", () => {
    render(<Host start="charts" />);
    fireEvent.click(screen.getByText("Live Scoreboard"));
    const board = screen.getByTestId("live-scoreboard");
    expect([...board.querySelectorAll("tbody tr")].map((r) => r.textContent)).toEqual(["AnnRed40Tank303.058060alive", "BobBlue160Tank120.50100alive"]);
    expect(board.querySelector("tbody td:nth-child(3)")!.className).toContain("text-green-400");
    fireEvent.change(screen.getByPlaceholderText("Filter by name..."), { target: { value: "bo" } });
    expect(screen.getByText("2 player(s) (1 shown)")).toBeTruthy();
  });

  it("asks the zone for a server chart as a chat command and shows the matching received chart", () => {
    const sendChat = vi.fn();
    render(<Host start="charts" game={gameLinks({ sendChat })} />);
    fireEvent.click(screen.getByText("Lag Chart"));
    expect(sendChat).toHaveBeenCalledWith("?lagchart");
    expect(screen.getAllByText("=evil").length).toBe(1);
    fireEvent.click(screen.getByText("Squad Members"));
    expect(screen.getByText("(?squadchart — offline play has no server charts)")).toBeTruthy();
  });

  it("walks the options pages and writes a graphic option to the debug overlays", () => {
    render(<Host start="main" />);
    fireEvent.click(screen.getByText("Options..."));
    fireEvent.click(screen.getByText("Graphic Options..."));
    fireEvent.click(screen.getByText("Modern"));
    expect(usePlaygroundStore.getState().debugOverlays.legacyUi).toBe(true);
    usePlaygroundStore.getState().setDebugOverlays({ legacyUi: false });
    fireEvent.keyDown(window, { code: "Escape" });
    fireEvent.click(screen.getByText("Sound Options..."));
    fireEvent.click(screen.getByText("Mute"));
    expect(screen.getByText("Unmute")).toBeTruthy();
  });

  it("starts and stops a replay recording and offers saving once there is one", () => {
    let recording = false;
    const replays = { isRecording: () => recording, hasReplay: () => recording, toggleRecording: () => void (recording = !recording), save: vi.fn(async () => {}), load: async () => {} };
    render(<Host start="game-functions" replays={replays} />);
    expect(screen.queryByText("Save Replay...")).toBeNull();
    fireEvent.click(screen.getByText("● Start Recording (F8)"));
    fireEvent.click(screen.getByText("■ Stop Recording (F8)"));
    fireEvent.click(screen.getByText("● Start Recording (F8)"));
    fireEvent.click(screen.getByText("Save Replay..."));
    expect(replays.save).toHaveBeenCalledTimes(1);
  });
});

describe("ESC menu in the classic screen", () => {
  it("takes the zone's menu colours and button art while the classic screen shows its skin", async () => {
    const { legacySkinStore } = await import("../legacy/legacyMenuLook");
    const button = { toDataURL: () => "data:image/png;base64,QUJD" } as unknown as HTMLCanvasElement;
    const art = { art: new Map([["button2", [button]]]), fonts: new Map() };
    usePlaygroundStore.getState().setDebugOverlays({ legacyUi: true } as never);
    legacySkinStore.setState({ loaded: { art, metrics: { menuFillColor: 0x102030, menuBorderColor: 0xff0000, menuButtonSize: 2, menuTitleFontColor: 4, menuFontColor: 0 } } });
    render(<Host />);
    expect(screen.getByTestId("esc-menu").dataset.look).toBe("classic");
    const resume = screen.getByText("Resume Game");
    expect(resume.style.backgroundImage).toBe('url("data:image/png;base64,QUJD")');
    expect((resume.parentElement as HTMLElement).style.background).toBe("rgb(16, 32, 48)");
    cleanup();
    legacySkinStore.setState({ loaded: null });
    render(<Host />);
    expect(screen.getByTestId("esc-menu").dataset.look).toBe("modern");
    expect(screen.getByText("Resume Game").style.backgroundImage).toBe("");
    usePlaygroundStore.getState().setDebugOverlays({ legacyUi: false } as never);
  });
});
