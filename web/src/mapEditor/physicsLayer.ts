// The asset palette's physics layer: how many objects collide, and collision for all at once.
import type { EditorObject } from "./model";

/** Objects without the field collide. */
export const collides = (o: EditorObject) => o.physicsEnabled !== false;

export function physicsCount(objects: readonly EditorObject[]): { enabled: number; all: number } {
  return { enabled: objects.filter(collides).length, all: objects.length };
}

/** Every object with collision on or off; objects already so stay the same records. */
export function setPhysicsOnAll(objects: readonly EditorObject[], on: boolean): EditorObject[] {
  return objects.map((o) => (collides(o) === on ? o : { ...o, physicsEnabled: on }));
}
