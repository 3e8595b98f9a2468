import { describe, expect, it } from "vitest";
import { insertAtCaret, logicTokens } from "./skillLogicTokens";

describe("skill logic colouring", () => {
  it("tells operators, parentheses, special terms and ids apart", () => {
    expect(logicTokens("1|2&(!3)%4@50#6").map((t) => `${t.text}:${t.kind}`)).toEqual([
      "1:id", "|:or", "2:id", "&:and", "(:paren", "!:not", "3:id", "):paren", "%4:class", "@50:exp", "#6:points",
    ]);
    expect(logicTokens("Medic OR 2").map((t) => t.kind)).toEqual(["text", "id"]);
  });

  it("inserts at the caret, or at the end without one", () => {
    expect(insertAtCaret("1|3", "&2", 1)).toEqual({ text: "1&2|3", caret: 3 });
    expect(insertAtCaret("1", "|", null)).toEqual({ text: "1|", caret: 2 });
  });
});
