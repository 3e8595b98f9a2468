import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appStore } from "../stores/appStore";
import { Toasts } from "./Toasts";

beforeEach(() => {
  vi.useFakeTimers();
  appStore.getState().clearErrors();
  appStore.getState().clearSuccessMessages();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("toasts", () => {
  it("stacks errors then successes at 4, 9 and 14 rem, as text", () => {
    const { container } = render(<Toasts />);
    act(() => {
      appStore.getState().addError("Failed to read map file: <b>gone</b>");
      appStore.getState().addError("second");
      appStore.getState().addSuccessMessage("Saved");
    });
    const toasts = [...container.ownerDocument.querySelectorAll<HTMLElement>("[data-toast-kind]")];
    expect(toasts.map((t) => [t.dataset.toastKind, t.style.top])).toEqual([
      ["error", "4rem"],
      ["error", "9rem"],
      ["success", "14rem"],
    ]);
    expect(toasts[0].textContent).toContain("Failed to read map file: <b>gone</b>");
    expect(toasts[0].querySelector("b")).toBeNull();
  });

  it("closes each toast 3 s after it appeared, removing it from its list", () => {
    render(<Toasts />);
    act(() => appStore.getState().addError("first"));
    act(() => vi.advanceTimersByTime(2000));
    act(() => appStore.getState().addError("second"));
    act(() => vi.advanceTimersByTime(1000));
    expect(appStore.getState()).toMatchObject({ errors: ["second"], error: "second" });
    act(() => vi.advanceTimersByTime(1999));
    expect(appStore.getState().errors).toEqual(["second"]);
    act(() => vi.advanceTimersByTime(1));
    expect(appStore.getState()).toMatchObject({ errors: [], error: null });
  });

  it("closes a toast from its close button", () => {
    const { getAllByLabelText } = render(<Toasts />);
    act(() => {
      appStore.getState().addSuccessMessage("one");
      appStore.getState().addSuccessMessage("two");
    });
    act(() => getAllByLabelText("Close")[0].click());
    expect(appStore.getState().successMessages).toEqual(["two"]);
  });
});
