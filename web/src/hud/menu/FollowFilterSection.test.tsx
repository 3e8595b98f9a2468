import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useItemGroupStore } from "../../stores/useGameStores";
import { FollowFilterSection } from "./FollowFilterSection";

afterEach(cleanup);

describe("follow projectile filter section", () => {
  it("adds a searched weapon for the current zone, removes it and clears all", () => {
    localStorage.clear();
    act(() => useItemGroupStore.getState().setZone("Alpha"));
    const weapons = () => [{ id: 1, name: "Rocket" }, { id: 2, name: "Laser" }];
    render(<FollowFilterSection weapons={weapons} />);
    const search = screen.getByPlaceholderText("+ Search weapon to add...");
    fireEvent.change(search, { target: { value: "zz" } });
    screen.getByText("No matching weapons");
    fireEvent.change(search, { target: { value: "ROC" } });
    fireEvent.click(screen.getByText("Rocket"));
    fireEvent.change(search, { target: { value: "las" } });
    fireEvent.click(screen.getByText("Laser"));
    expect(JSON.parse(localStorage.getItem("playground-followFilter:alpha")!)).toEqual(["rocket", "laser"]);
    fireEvent.click(screen.getByText("× rocket"));
    expect(JSON.parse(localStorage.getItem("playground-followFilter:alpha")!)).toEqual(["laser"]);
    fireEvent.click(screen.getByText("Clear all"));
    expect(JSON.parse(localStorage.getItem("playground-followFilter:alpha")!)).toEqual([]);
  });
});
