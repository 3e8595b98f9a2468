import { describe, expect, it } from "vitest";
import { applyCompletion, completionsFor, stepChatInput } from "./chatCommands";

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

describe("Tab and arrow keys in a chat input", () => {
  const history = ["first", "second", "third"];
  const closed = { prefix: "", suggestions: [] };
  it.each([
    // key, history place before, place after, line shown
    ["ArrowUp", -1, 2, "third"],
    ["ArrowUp", 0, 0, "first"],
    ["ArrowDown", 1, 2, "third"],
    ["ArrowDown", 2, -1, ""],
    ["ArrowDown", -1, -1, ""],
  ] as const)("%s from history place %i goes to %i", (key, at, next, text) => {
    expect(stepChatInput(key, closed, 0, history, at)).toEqual({ pick: 0, historyAt: next, text });
  });

  it("moves the pick while the list is open and leaves the history alone", () => {
    const open = completionsFor(":bob:*ki");
    const n = open.suggestions.length;
    expect(n).toBeGreaterThan(1);
    expect(stepChatInput("Tab", open, 0, history, 1)).toEqual({ pick: 1, historyAt: 1, text: applyCompletion(open, 0) });
    expect(stepChatInput("ArrowUp", open, 0, history, 1)).toEqual({ pick: n - 1, historyAt: 1 });
    expect(stepChatInput("Tab", closed, 0, [], -1)).toEqual({ pick: 0, historyAt: -1 });
    expect(stepChatInput("ArrowUp", closed, 0, [], -1)).toEqual({ pick: 0, historyAt: -1 });
  });
});
