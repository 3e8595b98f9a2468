import { afterEach, describe, expect, it } from "vitest";
import { isTextTarget, isTypingKey } from "./typingKey";

const key = (k: string, target: EventTarget | null, mods: Partial<KeyboardEvent> = {}) => ({ key: k, ctrlKey: false, altKey: false, metaKey: false, target, ...mods });

function element(html: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = html;
  document.body.append(host);
  return host.firstElementChild as HTMLElement;
}

describe("typing keys", () => {
  afterEach(() => (document.body.innerHTML = ""));

  it.each([
    ['<input type="text">', true], ["<input>", true], ['<input type="search">', true], ["<textarea></textarea>", true],
    ["<select></select>", true], ['<div contenteditable="true"></div>', true], ['<input type="checkbox">', false],
    ['<input type="range">', false], ['<input type="submit">', false], ["<button></button>", false], ["<div></div>", false],
  ])("a character aimed at %s is typing: %s", (html, typing) => {
    const el = element(html);
    if (html.includes("contenteditable")) Object.defineProperty(el, "isContentEditable", { value: true });
    expect(isTypingKey(key("a", el))).toBe(typing);
  });

  it("counts one character or Tab without Ctrl, Alt or Meta, and a focused field holds the key", () => {
    const input = element("<input>");
    expect([key("Tab", input), key("é", input), key("Enter", input), key("ArrowLeft", input)].map(isTypingKey)).toEqual([true, true, false, false]);
    expect([key("a", input, { ctrlKey: true }), key("a", input, { altKey: true }), key("a", input, { metaKey: true })].map(isTypingKey)).toEqual([false, false, false]);
    input.focus();
    expect(isTypingKey(key("w", document.body))).toBe(true);
    expect(isTextTarget(null)).toBe(true);
    input.blur();
    expect(isTextTarget(document.body)).toBe(false);
  });
});
