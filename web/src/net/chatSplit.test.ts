import { describe, expect, it } from "vitest";
import { chatBudget, splitChat, utf8Length } from "./chatSplit";

describe("chat split", () => {
  it.each([
    { what: "a line that fits", message: "hello", recipient: "", sizes: [5] },
    { what: "600 bytes with no space", message: "a".repeat(600), recipient: "", sizes: [483, 117] },
    {
      what: "a space in the last quarter is the cut and is dropped",
      message: "a".repeat(400) + " " + "b".repeat(199),
      recipient: "",
      sizes: [400, 199],
    },
    {
      what: "a space before the last quarter is not",
      message: "a".repeat(300) + " " + "b".repeat(299),
      recipient: "",
      sizes: [483, 117],
    },
    { what: "a 500-byte recipient leaves 16 bytes", message: "c".repeat(40), recipient: "r".repeat(500), sizes: [16, 16, 8] },
  ])("$what", ({ message, recipient, sizes }) => {
    const pieces = splitChat(message, recipient);
    expect(pieces.map(utf8Length)).toEqual(sizes);
  });

  it("cuts between code points, never inside a surrogate pair or a multi-byte character", () => {
    const message = "é" + "😀".repeat(200) + "ж".repeat(10);
    const pieces = splitChat(message, "");
    expect(pieces.length).toBeGreaterThan(1);
    for (const piece of pieces) {
      expect(utf8Length(piece)).toBeLessThanOrEqual(chatBudget(""));
      expect(piece).toBe(new TextDecoder().decode(new TextEncoder().encode(piece)));
      expect(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(piece)).toBe(false);
    }
    expect(pieces.join("")).toBe(message);
  });
});
