import { describe, expect, it } from "vitest";
import { LifeWatch } from "./lifeWatch";

describe("life watch", () => {
  it("ends a life at the own death and starts the next at the first warp after it", () => {
    const seen: string[] = [];
    const watch = new LifeWatch({ died: () => seen.push("died"), respawned: () => seen.push("respawned") });
    watch.event({ type: "PlayerWarp" }, 7);
    watch.event({ type: "VehicleDeath", player_id: 9 }, 7);
    watch.event({ type: "VehicleDeath", player_id: 7 }, 7);
    watch.event({ type: "PlayerWarpEx" }, 7);
    watch.event({ type: "PlayerWarp" }, 7);
    expect(seen).toEqual(["died", "respawned"]);
  });
});
