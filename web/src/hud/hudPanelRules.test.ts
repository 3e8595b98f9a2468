import { describe, expect, it } from "vitest";
import { clock12, fpsColour, gameTimerText, perfChanged, pingColour, portalBoxText, tickerColour, tickerLines, weightLine } from "./hudPanelRules";

describe("weight bar", () => {
  it.each([
    [50, 100, 150, { kg: "50.0", percent: 50, status: "normal", label: "" }],
    [120.25, 100, 150, { kg: "120.3", percent: 120, status: "partial", label: "partial" }],
    [151, 100, 150, { kg: "151.0", percent: 151, status: "over", label: "over STOP" }],
    [10, 0, 0, { kg: "10.0", percent: 0, status: "normal", label: "" }],
  ])("%f kg of %f/%f", (carried, normal, stop, line) => expect(weightLine(carried, normal, stop)).toEqual(line));
});

describe("tickers", () => {
  const offline = { teamNames: ["", "Reds"] as [string, string], teamKills: [3, 4] as [number, number], kills: 2, deaths: 1 };

  it("fill positions 1 and 2 offline", () => {
    expect(tickerLines([], offline)).toEqual([
      { position: 1, text: "Team1=3  Reds=4" },
      { position: 2, text: "Personal Score: Kills=2  Deaths=1" },
    ]);
  });

  it("take the server's line at position 1 over the offline team score", () => {
    expect(tickerLines([{ position: 1, text: "CTF 2-1" }, { position: 4, text: "x" }], offline).map((t) => t.text)).toEqual([
      "CTF 2-1",
      "Personal Score: Kills=2  Deaths=1",
      "x",
    ]);
  });

  it("cycle their colours and format the timer", () => {
    expect([0, 4, 5, 7].map(tickerColour)).toEqual(["blue", "purple", "blue", "red"]);
    expect(gameTimerText(125_900)).toBe("Time Left: 2:05");
    expect(gameTimerText(-5, "Overtime ")).toBe("Overtime 0:00");
  });
});

describe("performance indicator", () => {
  it.each([[60, "#22c55e"], [35, "#f59e0b"], [20, "#f97316"], [19, "#ef4444"]])("%i fps is %s", (fps, colour) => expect(fpsColour(fps)).toBe(colour));

  it.each([[0, null], [79, "#67e8f9"], [80, "#f59e0b"], [149, "#f59e0b"], [150, "#ef4444"]])("ping %i is %s", (ping, colour) =>
    expect(pingColour(ping)).toBe(colour));

  it("updates at most every 333 ms and only on a visible change", () => {
    const shown = { fps: 60, ping: 40, zoom: 1 };
    expect(perfChanged(shown, { fps: 50, ping: 40, zoom: 1 }, 300)).toBe(false);
    expect(perfChanged(shown, { fps: 56, ping: 40, zoom: 1.04 }, 400)).toBe(false);
    expect(perfChanged(shown, { fps: 55, ping: 40, zoom: 1 }, 400)).toBe(true);
    expect(perfChanged(shown, { fps: 60, ping: 41, zoom: 1 }, 400)).toBe(true);
    expect(perfChanged(shown, { fps: 60, ping: 40, zoom: 1.1 }, 400)).toBe(true);
  });
});

describe("portal box and status clock", () => {
  it("count the portal's seconds", () => expect(portalBoxText(4250)).toEqual({ line: "Portal — press E to teleport (4.3s)", badge: "◉ 4" }));

  it.each([[0, 5, "12:05am"], [9, 30, "9:30am"], [12, 0, "12:00pm"], [23, 59, "11:59pm"]])("%i:%i reads %s", (h, m, text) =>
    expect(clock12(new Date(2026, 0, 1, h, m))).toBe(text));
});
