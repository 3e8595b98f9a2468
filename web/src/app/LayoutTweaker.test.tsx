import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { LayoutTweaker } from "./LayoutTweaker";

const rootStyle = () => document.documentElement.style;
const toggle = () => act(() => void fireEvent.keyDown(window, { key: "D", ctrlKey: true, shiftKey: true }));

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute("style");
});

describe("layout tweaker", () => {
  it("toggles with Ctrl+Shift+D, setting and removing the --dt- properties", () => {
    localStorage.setItem("design-tweaker-values", JSON.stringify({ "veh-sidebar-w": 300 }));
    render(<LayoutTweaker />);
    expect(screen.queryByText("Design Tweaker")).toBeNull();
    expect(rootStyle().getPropertyValue("--dt-veh-sidebar-w")).toBe("");

    toggle();
    expect(screen.getByText("Design Tweaker")).toBeTruthy();
    expect(rootStyle().getPropertyValue("--dt-veh-sidebar-w")).toBe("300px");
    expect(rootStyle().getPropertyValue("--dt-veh-sounds-pct")).toBe("42%");
    expect(localStorage.getItem("design-tweaker-enabled")).toBe("true");

    toggle();
    expect(screen.queryByText("Design Tweaker")).toBeNull();
    expect(rootStyle().getPropertyValue("--dt-veh-sidebar-w")).toBe("");
    expect(localStorage.getItem("design-tweaker-enabled")).toBe("false");
  });

  it("clamps a typed value, stores it and restores the defaults on Reset", () => {
    localStorage.setItem("design-tweaker-enabled", "true");
    render(<LayoutTweaker />);
    const field = screen.getAllByRole("spinbutton")[0] as HTMLInputElement;
    fireEvent.change(field, { target: { value: "9000" } });
    expect(rootStyle().getPropertyValue("--dt-veh-sidebar-w")).toBe("400px");
    expect(JSON.parse(localStorage.getItem("design-tweaker-values")!)["veh-sidebar-w"]).toBe(400);
    fireEvent.click(screen.getByText("Reset"));
    expect(rootStyle().getPropertyValue("--dt-veh-sidebar-w")).toBe("280px");
  });
});
