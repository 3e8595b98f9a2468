import { act, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useInventoryStore } from "./useGameStores";

function Cash() {
  const cash = useInventoryStore((s) => s.cash);
  return <span>cash {cash}</span>;
}

describe("game store hooks", () => {
  it("re-render a component when the field it reads changes", () => {
    render(<Cash />);
    expect(screen.getByText("cash 500000")).toBeTruthy();
    act(() => useInventoryStore.getState().addCash(-1));
    expect(screen.getByText("cash 499999")).toBeTruthy();
  });
});
