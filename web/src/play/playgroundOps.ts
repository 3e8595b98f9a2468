// Handle operations the playground view asks for: the map image, a warp into one of the zone's warp
// groups (the exit-spectator events), and the spectator camera's target, position and pan (spectate
// requests and the director panel).
import { randomPointIn, usableWarpFields } from "../game/world/mapObjects";
import { TILE_PX } from "../game/terrain";
import { cameraState } from "./cameraControl";
import { indexOfNetPlayer } from "./dummies";
import type { GameWorld } from "./gameWorld";
import { attachedOf, logicPasses } from "./mapObjectState";
import { teleport } from "./teleport";
import { mapImageOperation } from "./mapImageExport";
import { orderMove } from "./playerOrders";

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** Keeps a camera point within the level. */
function withinLevel(w: GameWorld, x: number, y: number): { x: number; y: number } {
  const lv = w.level;
  const maxX = lv ? lv.width * TILE_PX : Infinity;
  const maxY = lv ? lv.height * TILE_PX : Infinity;
  return { x: Math.min(maxX, Math.max(0, x)), y: Math.min(maxY, Math.max(0, y)) };
}

export function playgroundOperations(w: GameWorld) {
  const spec = () => cameraState(w).spec;
  return {
    /** The map image (request, progress, options): a thumbnail for the launcher, or a downloaded render. */
    exportMapImage: mapImageOperation(w),
    /**
     * Puts the living player at a random point (within 70 % of its size) of a usable warp field of the group:
     * the fields open to the player's side and head count first, else the group's other fields as the map
     * objects rank them. False while there is no map, no such field or no living player (callers retry).
     */
    warpToWarpGroup(group: number): boolean {
      const a = attachedOf(w);
      if (!a || !w.level || !w.player.alive || !Number.isInteger(group)) return false;
      const living = 1 + w.dummies.list.filter((d) => d.alive).length;
      const fields = usableWarpFields(a.sys, group, a.team, living, (f) => logicPasses(a, f.skillLogic));
      if (fields.length === 0) return false;
      const random = w.projectiles.random;
      const f = fields[Math.min(fields.length - 1, Math.floor(random() * fields.length))];
      const p = randomPointIn(f.area, random, 0.7);
      return teleport(w, p.x, p.y);
    },
    /** The remote player (net id) the spectator camera follows; null or an id without a body lets go. */
    setSpectateTarget(netId: number | null) {
      spec().follow = netId === null || !Number.isInteger(netId) ? -1 : indexOfNetPlayer(w.dummies, netId);
    },
    /** The body index the spectator camera follows, -1 for none. */
    spectateTargetIndex: () => spec().follow,
    /** The spectator camera follows a body of the strip (a local bot or a remote player). */
    followDummy(index: number) {
      if (Number.isInteger(index) && w.dummies.list[index]) spec().follow = index;
    },
    isTargetLocked: () => w.targetLock.active,
    /** The vehicle record the local player drives. */
    drivenVehicle: (): Readonly<Record<string, unknown>> | null => w.vehicle ?? null,
    /** Moves the spectator camera to a point of the map, keeping its target. */
    setCameraPosition(x: number, y: number) {
      if (!finite(x) || !finite(y)) return;
      const p = withinLevel(w, x, y);
      const sp = spec();
      w.camera.x = sp.x = p.x;
      w.camera.y = sp.y = p.y;
    },
    /** Pans the spectator camera by a screen distance (the camera lets go of its target). */
    panCamera(dx: number, dy: number) {
      if (!finite(dx) || !finite(dy) || !w.config.spectator) return;
      const sp = spec();
      const zoom = w.camera.zoom > 0 ? w.camera.zoom : 1;
      sp.follow = -1;
      const from = { x: finite(sp.x) ? sp.x : w.camera.x, y: finite(sp.y) ? sp.y : w.camera.y };
      const p = withinLevel(w, from.x + dx / zoom, from.y + dy / zoom);
      w.camera.x = sp.x = p.x;
      w.camera.y = sp.y = p.y;
    },
    /** A move order to a map point (the full map's right click); `queue` adds it as a waypoint. */
    orderMoveTo(x: number, y: number, queue = false): boolean {
      if (!finite(x) || !finite(y) || !w.player.alive || w.config.spectator) return false;
      const p = withinLevel(w, x, y);
      orderMove(w.moveOrder, p.x, p.y, queue, w.player.body.direction);
      return true;
    },
  };
}
