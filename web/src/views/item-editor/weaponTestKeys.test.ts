import { describe, expect, it } from "vitest";
import { weaponTestKey } from "./weaponTestKeys";

const key = (k: string, mods: Partial<{ ctrlKey: boolean; shiftKey: boolean; metaKey: boolean }> = {}) => ({ key: k, ctrlKey: false, metaKey: false, shiftKey: false, ...mods });

describe("weapon-test keys", () => {
  const text = document.createElement("input");
  const slider = Object.assign(document.createElement("input"), { type: "range" });
  it.each([
    [key("Escape"), text, "escape"],
    [key("z", { ctrlKey: true }), null, "undo"],
    [key("Z", { ctrlKey: true, shiftKey: true }), null, "redo"],
    [key("y", { ctrlKey: true }), slider, "redo"],
    [key("z", { ctrlKey: true }), text, null],
    [key("z"), null, null],
  ])("%o with focus on %o → %s", (e, focused, action) => {
    expect(weaponTestKey(e, focused)).toBe(action);
  });
});
