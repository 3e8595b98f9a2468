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

  it("every key aimed at or focused in a text field is typing: arrows, Enter and chords too", () => {
    const input = element("<input>");
    const keys = [key("Tab", input), key("é", input), key("Enter", input), key("ArrowLeft", input), key("Escape", input)];
    const chords = [key("a", input, { ctrlKey: true }), key("ArrowRight", input, { ctrlKey: true }), key("a", input, { altKey: true }), key("a", input, { metaKey: true })];
    expect([...keys, ...chords].map(isTypingKey)).toEqual(new Array(9).fill(true));
    input.focus();
    expect(isTypingKey(key("ArrowUp", document.body))).toBe(true);
    expect(isTextTarget(null)).toBe(true);
    input.blur();
    expect(isTextTarget(document.body)).toBe(false);
    expect(isTypingKey(key("ArrowUp", document.body))).toBe(false);
    const box = element('<input type="checkbox">');
    box.focus();
    expect(isTypingKey(key("ArrowUp", box))).toBe(false);
  });
});
