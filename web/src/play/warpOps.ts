// Warp operations of the handle: warps refused while dead, in a vehicle that cannot warp or under an
// enemy's anti-warp; warp items; the portal marker; the crowned players.
import { randomPointIn, usableWarpFields } from "../game/world/mapObjects";
import { areaWarpMembers, portalMarker, warpDisruptor, warpItemPlan, type WarpTarget } from "../game/world/warps";
import type { GameWorld } from "./gameWorld";
import { attach, attachedOf, logicPasses, logTo } from "./mapObjectState";
import { teleport } from "./teleport";

type Rec = Record<string, unknown>;

/** The enemy whose anti-warp covers the player, or null. */
export function warpDisruption(w: GameWorld): string | null {
  const b = w.player.body;
  return warpDisruptor(b.x, b.y, w.dummies.list.map((d) => ({
    name: d.name, x: d.body.x, y: d.body.y, alive: d.alive, enemy: d.team !== "player", utilities: d.utilities ?? [],
  })));
}

/** Why a warp is refused now, or null. */
export function warpBlockReason(w: GameWorld): string | null {
  if (!w.player.alive) return "dead";
  if (w.vehicle && w.vehicle.isWarpable === false) return "vehicle is not warpable";
  const by = warpDisruption(w);
  return by ? `disrupted by ${by}` : null;
}

/** Warps the player (refused, with the reason logged, when dead, in a vehicle that cannot warp or disrupted). */
export function warpPlayerTo(w: GameWorld, x: number, y: number, sound = true): boolean {
  const a = attach(w);
  const why = warpBlockReason(w);
  if (why) {
    logTo(a, `[Portal] warpToPosition blocked: ${why}`);
    return false;
  }
  if (!Number.isFinite(x) || !Number.isFinite(y) || !teleport(w, x, y)) return false;
  if (sound) a.net.playUiSound?.("warpIn");
  a.net.onWarpFlash?.(w.player.body.x, w.player.body.y);
  return true;
}

const dummyTarget = (w: GameWorld, idx: number | undefined): WarpTarget | null => {
  const d = idx !== undefined && Number.isInteger(idx) ? w.dummies.list[idx] : undefined;
  return d ? { idx: idx!, x: d.body.x, y: d.body.y, alive: d.alive, ownSide: d.team === "player" } : null;
};

export function warpOperations(w: GameWorld) {
  const items = () => attachedOf(w)?.net.items ?? [];
  const itemRec = (item: number | Rec): Rec | undefined => (typeof item === "number" ? items().find((i) => i.id === item) : item);
  const ops = {
    isWarpDisruptedNow: () => warpDisruption(w),
    warpToPosition: (x: number, y: number, sound = true) => warpPlayerTo(w, x, y, sound),
    warpToDummy(idx: number, sound = true) {
      const t = dummyTarget(w, idx);
      return !!t && t.alive && warpPlayerTo(w, t.x, t.y, sound);
    },
    /** Own-side local bots within the radius of the player come along to (x, y). */
    warpAreaEffect(x: number, y: number, radius: number) {
      const b = w.player.body;
      const bots = w.dummies.list.filter((d) => !d.isNetPlayer && d.team === "player");
      const along = areaWarpMembers(bots.map((d) => ({ d, x: d.body.x, y: d.body.y, alive: d.alive })), b.x, b.y, radius);
      for (const m of along) {
        m.d.body.x = x + (m.x - b.x);
        m.d.body.y = y + (m.y - b.y);
      }
      return along.length;
    },
    /** Uses a warp item (record or id), aimed at a dummy when its mode needs one. Returns what happened. */
    useWarpItem(item: number | Rec, targetIdx?: number): string {
      const a = attach(w);
      const rec = itemRec(item);
      if (!rec) return "refused: unknown item";
      const why = warpBlockReason(w);
      if (why) {
        logTo(a, `[Portal] warp item blocked: ${why}`);
        return `refused: ${why}`;
      }
      const b = w.player.body;
      const plan = warpItemPlan(rec, b, dummyTarget(w, targetIdx), w.projectiles.random);
      switch (plan.kind) {
        case "refused":
          return `refused: ${plan.reason}`;
        case "random": {
          const lv = w.level;
          for (let i = 0; lv && i < 10; i++) {
            const tx = Math.floor(w.projectiles.random() * lv.width), ty = Math.floor(w.projectiles.random() * lv.height);
            if (lv.physics[ty * lv.width + tx] === 0) return warpPlayerTo(w, tx * 16 + 8, ty * 16 + 8) ? "warped" : "refused";
          }
          return "refused: no open tile";
        }
        case "to":
          return warpPlayerTo(w, plan.x, plan.y) ? "warped" : "refused";
        case "summon": {
          const d = w.dummies.list[plan.targetIdx];
          d.body.x = b.x;
          d.body.y = b.y;
          a.net.onWarpFlash?.(b.x, b.y);
          return "summoned";
        }
        case "portal":
          ops.setPortalMarker(plan.x, plan.y);
          return "portal";
        case "field": {
          const groups = plan.group < 0 ? [...new Set(a.sys.warpFields.map((f) => f.group))] : [plan.group];
          const fields = groups.flatMap((g) => usableWarpFields(a.sys, g, a.team, 1 + w.dummies.list.filter((d) => d.alive).length, (f) => logicPasses(a, f.skillLogic)));
          if (!fields.length) return "refused: no warp field";
          const f = fields[Math.min(fields.length - 1, Math.floor(w.projectiles.random() * fields.length))];
          const p = randomPointIn(f.area, w.projectiles.random, 0.7);
          return warpPlayerTo(w, p.x, p.y) ? "warped" : "refused";
        }
      }
    },
    /** A warp item's slot key: pressing uses it at the hovered dummy (if any). */
    fireWarpItem(item: number | Rec, action: "press" | "release" = "press", targetIdx?: number) {
      return action === "press" ? ops.useWarpItem(item, targetIdx) : "";
    },
    setPortalMarker(x: number, y: number) {
      if (!Number.isFinite(x) || !Number.isFinite(y)) return;
      const a = attach(w);
      a.portalMarker = portalMarker(x, y, a.net.settings?.portalGraphic);
    },
    clearPortalMarker() {
      attach(w).portalMarker = null;
    },
    /** The crowned remote players; the crown graphic loads the first time crowns are in play. */
    setCrownedPlayers(ids: Iterable<number>, inPlay: boolean) {
      const a = attach(w);
      a.crowned = new Set(ids ?? []);
      if (!inPlay || a.crownsLoaded) return;
      a.crownsLoaded = true;
      try {
        const p = a.net.loadCrown?.(a.net.settings?.crownGraphic);
        if (p && typeof (p as Promise<unknown>).catch === "function")
          (p as Promise<unknown>).catch((err) => logTo(a, `[Crown] graphic failed to load: ${err instanceof Error ? err.message : String(err)}`));
      } catch (err) {
        logTo(a, `[Crown] graphic failed to load: ${err instanceof Error ? err.message : String(err)}`);
      }
    },
  };
  return ops;
}

/** Reported by the renderer when the marker's sprite has no frames. */
export function portalMarkerEmpty(w: GameWorld) {
  logTo(attach(w), "[Portal] Portal ZPK has 0 textures");
}

export const portalMarkerOf = (w: GameWorld) => attachedOf(w)?.portalMarker ?? null;
export const crownedPlayersOf = (w: GameWorld): ReadonlySet<number> => attachedOf(w)?.crowned ?? new Set();
