// Makes the brain a seat's configuration names: the arbiter for the chaos preset, the
// target-directed brain for the others.
import type { BrainFactory } from "../brainSeam";
import type { Personality } from "../personality";
import { arbiterBrain } from "./arbiterBrain";
import { targetDirectedBrain } from "./targetDirected";

const numberOr = (v: unknown, d: number | undefined) => (typeof v === "number" && Number.isFinite(v) ? v : d);

export const presetBrainFactory: BrainFactory = (choice, context) => {
  const o = choice.options;
  if (choice.kind === "arbiter") {
    return arbiterBrain(choice.name, { personality: (o.personality as Personality | undefined) ?? null, aimSkill: numberOr(o.aimSkill, 0.7)! }, context.random);
  }
  return targetDirectedBrain(
    choice.name,
    { targets: choice.targets, engageRange: numberOr(o.engageRange, undefined), combatRange: numberOr(o.combatRange, undefined), aimSkill: numberOr(o.aimSkill, undefined), useWarps: o.useWarps === true,
      mirror: o.mirror === true,
      tacticalWeaponSwitch: o.tacticalWeaponSwitch === true,
      className: typeof o.className === "string" ? o.className : undefined,
      groupPush: o.groupPush === true,
      soloPush: o.soloPush === true,
      soloEligible: o.soloEligible === true,
      squads: numberOr(o.squads, undefined),
      laneNavigation: o.laneNavigation === true,
      arriveRadius: numberOr(o.arriveRadius, undefined),
    },
    context.random,
  );
};
