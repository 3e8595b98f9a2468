import { afterEach, expect, it, vi } from "vitest";
import { setPlayCursorActive, setPlayCursorScale } from "./playCursor";

afterEach(() => setPlayCursorActive(false));

it("hides the system cursor while active, follows the scale setting and stores it", () => {
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  setPlayCursorActive(true);
  expect(document.body.classList.contains("ts-play-cursor")).toBe(true);
  expect(document.querySelectorAll("body > canvas")).toHaveLength(1);
  expect(setPlayCursorScale("off")).toBe("off (system cursor)");
  expect(document.body.classList.contains("ts-play-cursor")).toBe(false);
  expect(localStorage.getItem("legacyUi.cursorScale")).toBe("off");
  expect(setPlayCursorScale(0)).toBe("retail native size");
  expect(setPlayCursorScale(2)).toBe("retail art at 2x");
  expect(document.body.classList.contains("ts-play-cursor")).toBe(true);
  setPlayCursorActive(false);
  expect(document.querySelectorAll("body > canvas")).toHaveLength(0);
});
