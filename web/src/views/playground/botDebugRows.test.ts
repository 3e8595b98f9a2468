import { describe, expect, it } from "vitest";
import { botDebugRows } from "./PlaygroundBotPanels";
import type { GameHandle } from "../../play/gameHandle";

describe("bot AI debug rows", () => {
  it("names the brain's state from its objective order or intent, with the order and its goal in tiles", () => {
    const infos = [
      { name: "Cobra", role: "assault", intent: { action: "engage" }, orders: [{ type: "move", targetX: 320, targetY: 160 }] },
      { name: "Nomad", role: "support", intent: null, orders: [{ type: "capture-flag", targetX: 16, targetY: 16 }] },
      { name: "Reaper", role: "medic", intent: null, orders: [{ type: "portal", targetX: 0, targetY: 0 }] },
      null,
    ];
    const game = { getDummyCount: () => infos.length, getBotDebugInfo: (i: number) => infos[i] } as unknown as GameHandle;
    expect(botDebugRows(game)).toEqual([
      { name: "Cobra", role: "assault", state: "engage", order: "move", navGoal: "20,10" },
      { name: "Nomad", role: "support", state: "seeking flag", order: "capture-flag", navGoal: "1,1" },
      { name: "Reaper", role: "medic", state: "seeking portal", order: "portal", navGoal: "0,0" },
    ]);
  });
});
