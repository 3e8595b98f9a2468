// What the current order makes a bot do on a brain frame: where to steer, how hard to brake, where to
// look, and when the order is done.
import type { BotOrder } from "./orders";

export interface OrderView {
  x: number;
  y: number;
  /** Position of the order's target (dummy or the local player), or null when it is dead or gone. */
  target: { x: number; y: number; vx: number; vy: number } | null;
  /** Distance to the nearest enemy (Infinity without one) and where it is. */
  enemyDistance: number;
  enemy: { x: number; y: number } | null;
  /** A fresh team-memory sighting (younger than 8000 ms) for ambushes. */
  remembered: { x: number; y: number } | null;
  weaponRange: number;
  carriesFlag: boolean;
}

export interface OrderMove {
  goalX: number;
  goalY: number;
  steer: boolean;
  /** Brake factor per tick (1 = none). */
  brake: number;
  /** Look toward this point instead of the target. */
  faceX: number;
  faceY: number;
  face: boolean;
  /** Blend of the target's velocity for escorts (0 = none). */
  escort: number;
}

const none = (x: number, y: number): OrderMove => ({ goalX: x, goalY: y, steer: false, brake: 1, faceX: 0, faceY: 0, face: false, escort: 0 });
const steerTo = (x: number, y: number): OrderMove => ({ ...none(x, y), steer: true });

/** Steps one order; marks it completed when its end condition holds. */
export function stepOrder(o: BotOrder, v: OrderView): OrderMove {
  const dist = (x: number, y: number) => Math.hypot(x - v.x, y - v.y);
  const hold = () => ({ ...none(v.x, v.y), brake: 0.92 });
  switch (o.type) {
    case "move":
    case "pickup": {
      if (dist(o.targetX, o.targetY) <= (o.type === "move" ? 30 : 40)) {
        o.completed = true;
        return hold();
      }
      return steerTo(o.targetX, o.targetY);
    }
    case "attack-move": {
      if (dist(o.targetX, o.targetY) <= 30) {
        o.completed = true;
        return hold();
      }
      const reach = Math.max(v.weaponRange > 0 ? 0.9 * v.weaponRange : 600, 300);
      if (v.enemyDistance <= reach) return { ...none(v.x, v.y), brake: 0.95 };
      return steerTo(o.targetX, o.targetY);
    }
    case "attack": {
      if (!v.target) {
        o.completed = true;
        return none(v.x, v.y);
      }
      const stand = v.weaponRange > 0 ? Math.min(0.7 * v.weaponRange, 400) : 80;
      return dist(v.target.x, v.target.y) > stand ? steerTo(v.target.x, v.target.y) : none(v.x, v.y);
    }
    case "hold":
      return hold();
    case "follow": {
      if (!v.target) {
        o.completed = true;
        return none(v.x, v.y);
      }
      return dist(v.target.x, v.target.y) > 80 ? steerTo(v.target.x, v.target.y) : none(v.x, v.y);
    }
    case "escort": {
      if (!v.target) {
        o.completed = true;
        return none(v.x, v.y);
      }
      return dist(v.target.x, v.target.y) > 120 ? { ...steerTo(v.target.x, v.target.y), escort: 0.2 } : { ...none(v.x, v.y), escort: 0.2 };
    }
    case "ambush": {
      const look = v.enemy ?? v.remembered;
      return { ...hold(), face: look !== null, faceX: look?.x ?? 0, faceY: look?.y ?? 0 };
    }
    case "flee": {
      const threat = v.enemy ?? v.remembered;
      if (!threat) return none(v.x, v.y);
      const d = dist(threat.x, threat.y) || 1;
      return steerTo(v.x + ((v.x - threat.x) / d) * 300, v.y + ((v.y - threat.y) / d) * 300);
    }
    case "defend_position":
      return dist(o.targetX, o.targetY) > 200 ? steerTo(o.targetX, o.targetY) : { ...none(v.x, v.y), brake: 0.92 };
    case "capture_flag":
      if (v.carriesFlag) {
        o.completed = true;
        return none(v.x, v.y);
      }
      return steerTo(o.targetX, o.targetY);
    case "deliver_flag":
      if (!v.carriesFlag || dist(o.targetX, o.targetY) <= 60) {
        o.completed = true;
        return none(v.x, v.y);
      }
      return steerTo(o.targetX, o.targetY);
    case "interact_switch":
      return dist(o.targetX, o.targetY) > 80 ? steerTo(o.targetX, o.targetY) : none(v.x, v.y);
  }
}
