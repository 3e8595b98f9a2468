import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useState } from "react";
import { EscMenu, type EscMenuProps } from "./EscMenu";
import type { MenuPage } from "./escMenu";

afterEach(cleanup);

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
});
