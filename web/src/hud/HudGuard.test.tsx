import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { HudGuard } from "./HudGuard";

describe("HUD error guard", () => {
  it("keeps a crashing part to itself and retries it", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let broken = true;
    const Radar = () => {
      if (broken) throw new Error("radar exploded");
      return <div>radar ok</div>;
    };
    render(
      <>
        <HudGuard name="playerlist"><div>players ok</div></HudGuard>
        <HudGuard name="radar"><Radar /></HudGuard>
      </>,
    );
    expect(screen.getByText("players ok")).toBeTruthy();
    expect(screen.getByText("HUD crashed")).toBeTruthy();
    expect(screen.getByText("radar exploded")).toBeTruthy();
    expect(console.error).toHaveBeenCalledWith("[HUD] Render crash caught by error boundary:", "radar", expect.any(Error));
    broken = false;
    fireEvent.click(screen.getByText("Retry"));
    expect(screen.getByText("radar ok")).toBeTruthy();
  });
});
