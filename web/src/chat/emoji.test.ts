import { describe, expect, it } from "vitest";
import {
  CUSTOM_END, CUSTOM_START, customEmojiImageUrl, emojiTable, encodeEmoji, linkedVideoIds, splitCustomEmoji,
} from "./emoji";

describe("emoji shortcodes", () => {
  it.each([
    ["gg %fire% %<3%", "gg 🔥 ❤️"],
    ["%:'(%%>:(%", "😢😠"],
    ["%100% and %10%", "💯 and %10%"],
    ["50%:)% off", "50🙂 off"],
    ["no %codes% here", "no %codes% here"],
  ])("%s", (typed, shown) => {
    expect(encodeEmoji(typed)).toBe(shown);
  });

  it("matches the longest code at a position", () => {
    const table = new Map([["%a%", "A"], ["%a%b%", "AB"]]);
    expect(encodeEmoji("%a%b% %a%", table)).toBe("AB A");
  });

  it("encodes custom codes with a valid id only", () => {
    const table = emojiTable({ "%wow%": "123456789012345678", "%bad%": "12/../x" });
    expect(encodeEmoji("%wow% %bad%", table)).toBe(`${CUSTOM_START}123456789012345678${CUSTOM_END} %bad%`);
  });
});

describe("custom emoji and video ids from chat", () => {
  it("splits valid custom ids out and leaves forged ones as text", () => {
    const text = `a${CUSTOM_START}123456789012345678${CUSTOM_END}b${CUSTOM_START}"><img${CUSTOM_END}`;
    expect(splitCustomEmoji(text)).toEqual([
      { kind: "text", text: "a" },
      { kind: "custom", id: "123456789012345678" },
      { kind: "text", text: 'b:"><img:' },
    ]);
  });

  it("builds an image address only with embeds on and a valid id", () => {
    expect(customEmojiImageUrl("123456789012345678", "http://127.0.0.1:9/emojis/", false)).toBeUndefined();
    expect(customEmojiImageUrl("1234/../5", "http://127.0.0.1:9/emojis", true)).toBeUndefined();
    expect(customEmojiImageUrl("123456789012345678", "http://127.0.0.1:9/emojis/", true)).toBe(
      "http://127.0.0.1:9/emojis/123456789012345678.png",
    );
  });

  it("takes each strict 11-character video id once", () => {
    const line =
      "see https://www.video.example/watch?v=abcdefghijk and https://vid.example/abcdefghijk " +
      "https://video.example/shorts/ABCDEFGHIJ_ https://video.example/watch?v=abc%22onload " +
      "https://video.example/watch?v=abcdefghijkl javascript:alert(1)";
    expect(linkedVideoIds(line, "video.example", "vid.example")).toEqual(["abcdefghijk", "ABCDEFGHIJ_"]);
  });
});
