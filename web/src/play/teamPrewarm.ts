// The zone scene's bake of team-coloured vehicle textures, reachable from the handle: the scene that
// draws a world registers it, and the client events ask for the vehicles of arriving players.
import type { GameWorld } from "./gameWorld";

type Prewarm = (vehicleIds: readonly number[]) => void;
const hooks = new WeakMap<GameWorld, Prewarm>();

export function setTeamPrewarm(w: GameWorld, prewarm: Prewarm | null): void {
  if (prewarm) hooks.set(w, prewarm);
  else hooks.delete(w);
}

/** Bakes the team textures of the given vehicles ahead of their first drawing; false while no scene draws the world. */
export function prewarmTeamTextures(w: GameWorld, vehicleIds: readonly number[]): boolean {
  const f = hooks.get(w);
  if (!f) return false;
  f(vehicleIds.filter((id) => Number.isInteger(id)));
  return true;
}
