import { describe, expect, it } from "vitest";
import { readServerNotice } from "./serverNotices";

describe("server notices a bot reacts to", () => {
  it.each([
    ["Warping blocked: AntiWarp field active", { kind: "antiwarp" }],
    ["Round 2/5 - Location: Reactor", { kind: "round", round: 2, of: 5 }],
    ["Game Mode completed", { kind: "seriesDone" }],
    ["RED WINS THE SERIES 3-1", { kind: "seriesDone" }],
    ["Field Kit has been added to your inventory.", { kind: "itemAdded", itemName: "Field Kit" }],
    ["hello there", null],
  ])("%s", (message, notice) => {
    expect(readServerNotice(message)).toEqual(notice);
  });
});
