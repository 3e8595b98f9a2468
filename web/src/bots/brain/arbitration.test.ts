import { describe, expect, it } from "vitest";
import { arbitrate, freshArbiterChannels, type NamedProposal, type Proposal } from "./arbitration";

const proposal = (behaviour: string, p: Partial<Proposal> & { score: number }): NamedProposal => ({
  behaviour,
  proposal: { channels: ["movement"], intent: {}, ...p },
});

describe("behaviour arbitration", () => {
  it("gives a tie to the earlier behaviour in the list", () => {
    const owners = freshArbiterChannels();
    const result = arbitrate(owners, [proposal("retreat", { score: 0.8, intent: { backward: true } }), proposal("threat", { score: 0.8, intent: { forward: true } })], 0);
    expect(result.intent).toEqual({ backward: true });
    expect(owners.movement.behaviour).toBe("retreat");
  });

  // The owner, earlier in the list, proposes 0.5 with a 2000 ms commitment; a newcomer arrives later.
  it.each([
    ["a newcomer 0.15 above a committed owner", 0.5 + 0.15, 1000, "owner"],
    ["a newcomer more than 0.15 above", 0.5 + 0.16, 1000, "newcomer"],
    ["a newcomer 0.05 above after the commitment ends", 0.5 + 0.05, 2500, "owner"],
    ["a newcomer more than 0.05 above after the commitment ends", 0.5 + 0.06, 2500, "newcomer"],
  ])("%s", (_name, newcomerScore, atMs, winner) => {
    const owners = freshArbiterChannels();
    const owner = proposal("owner", { score: 0.5, commitMs: 2000, commitKey: "goal-1", intent: { forward: true } });
    arbitrate(owners, [owner], 0);
    const result = arbitrate(owners, [owner, proposal("newcomer", { score: newcomerScore, intent: { strafeLeft: true } })], atMs);
    expect(result.winners.movement!.behaviour).toBe(winner);
  });

  it("keeps the commitment only for the same commit key", () => {
    const owners = freshArbiterChannels();
    arbitrate(owners, [proposal("objective", { score: 0.5, commitMs: 2000, commitKey: "a" })], 0);
    const result = arbitrate(owners, [proposal("engage", { score: 0.6 }), proposal("objective", { score: 0.5, commitMs: 2000, commitKey: "b" })], 500);
    expect(result.winners.movement!.behaviour).toBe("engage");
  });

  it("assembles each channel's fields from its winner and describes the result", () => {
    const owners = freshArbiterChannels();
    const result = arbitrate(
      owners,
      [
        proposal("engage", { score: 0.8, channels: ["aim", "fire", "movement"], weights: { movement: 0.3 }, intent: { aimWorldX: 5, aimWorldY: 6, fire: true, forward: true, spawn: true }, debug: "engage p3 d=200" }),
        proposal("wander", { score: 0.08, channels: ["movement", "aim"], weights: { aim: 0.05 }, intent: { strafeRight: true, aimWorldX: 0 }, debug: "wander" }),
      ],
      0,
    );
    expect(result.intent).toEqual({ forward: true, aimWorldX: 5, aimWorldY: 6, fire: true });
    expect(result.debug).toBe("mv=engage(0.30) aim=engage(0.80) fire=engage(0.80) | engage p3 d=200");
    expect(arbitrate(freshArbiterChannels(), [], 0)).toEqual({ intent: {}, debug: "no proposals", winners: {} });
  });
});
