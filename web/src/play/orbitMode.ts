// Orbit mode (T): local dummies that stand still circle the player while the playground's orbit is on.
import { startOrbit, stepOrbit, type Orbiter } from "../game/world/orbit";
import { usePlaygroundStore } from "../stores/useGameStores";
import type { Dummy } from "./dummies";
import type { GameWorld } from "./gameWorld";

type Store = Pick<typeof usePlaygroundStore, "getState">;

export function attachOrbitMode(w: GameWorld, store: Store = usePlaygroundStore): () => void {
  const orbits = new Map<Dummy, Orbiter>();
  const before = w.hooks.botMisc;
  w.hooks.botMisc = (world, dt, dtLong) => {
    before(world, dt, dtLong);
    const c = store.getState().cinematicCamera;
    const p = w.player;
    if (!c.orbitActive || !p.alive) {
      orbits.clear();
      return;
    }
    for (const d of w.dummies.list) {
      if (d.isNetPlayer || !d.alive || d.orderQueue.length > 0) {
        orbits.delete(d);
        continue;
      }
      const o = stepOrbit(orbits.get(d) ?? startOrbit(d.body.x, d.body.y, p.body.x, p.body.y), p.body.x, p.body.y, dt, c.orbitSpeed);
      orbits.set(d, o);
      d.orbitAngle = o.angle;
      d.body.x = d.body.prevX = o.x;
      d.body.y = d.body.prevY = o.y;
    }
  };
  return () => {
    if (w.hooks.botMisc !== before) w.hooks.botMisc = before;
  };
}
