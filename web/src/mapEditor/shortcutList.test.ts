import { describe, expect, it } from "vitest";
import { SHORTCUT_GROUPS, togglesShortcutList } from "./shortcutList";

describe("shortcut list", () => {
  it.each([
    ["F1", false, false, true],
    ["?", true, false, true],
    ["?", false, false, false],
    ["F1", false, true, false],
    ["?", true, true, false],
    ["h", false, false, false],
  ] as const)("%s (shift %s, in a text field %s) toggles: %s", (key, shift, inText, expected) => expect(togglesShortcutList(key, shift, inText)).toBe(expected));

  it("lists no key that the canvas does not handle", () => {
    const keys = SHORTCUT_GROUPS.flatMap((g) => g.rows.map((r) => r.keys));
    for (const unhandled of ["Shift Shift", "F", "P", "Shift+V", "Shift+F", "Shift+G", "Arrow Keys"]) expect(keys).not.toContain(unhandled);
  });
});
