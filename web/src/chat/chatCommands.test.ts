import { describe, expect, it } from "vitest";
import { applyCompletion, completionsFor } from "./chatCommands";

describe("chat command completion", () => {
  it("offers at most ten squad commands in list order for ?sq", () => {
    const { suggestions } = completionsFor("?sq");
    expect(suggestions.map((c) => c.trigger)).toEqual([
      "?squad", "?squadcreate", "?squadleave", "?squaddissolve", "?squadkick", "?squadinvite",
      "?squadlistinvites", "?squadiresponse", "?squadchart", "?squadlist",
    ]);
  });

  it("completes targeted commands after :name: and keeps the prefix", () => {
    const completion = completionsFor(":bob:*ki");
    expect(completion.suggestions.map((c) => c.trigger)).toEqual(["*kill", "*kick"]);
    expect(applyCompletion(completion, 0)).toBe(":bob:*kill ");
    expect(applyCompletion(completion, 1)).toBe(":bob:*kick ");
    expect(applyCompletion(completion, 2)).toBeUndefined();
  });

  it.each([
    ["?SQUADC", ["?squadcreate", "?squadchart"]],
    ["%co", ["%coord", "%count[ItemName]"]],
    ["?chatc", ["?chatchart"]],
    ["*dummy a", ["*dummy ai"]],
    ["hello", []],
    [":bob: *ki", []],
  ])("%s", (typed, expected) => {
    expect(completionsFor(typed).suggestions.map((c) => c.trigger)).toEqual(expected);
  });
});
