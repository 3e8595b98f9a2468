// The canvas's input record, bound actions, and the context-menu entries for bots and players.
import { bindingMatches, type KeyBinding, type KeyEventLike as BindingEvent } from "../../keys/keyBindings";
import { createInput, type PhysicsInput } from "../physics";

/** The input record is the physics step's input. */
export type InputState = PhysicsInput;
export const newInputState = createInput;

/** Window blur or a hidden page: every flag false. */
export function resetInput(s: InputState) {
  for (const k of ["forward", "backward", "rotateLeft", "rotateRight", "strafeLeft", "strafeRight", "fire", "interact", "shift", "viewOut", "viewIn"] as const) s[k] = false;
}

export const MOVEMENT_ACTIONS = {
  Forward: "forward", Backward: "backward", "Rotate Left": "rotateLeft", "Rotate Right": "rotateRight",
  "Strafe Left": "strafeLeft", "Strafe Right": "strafeRight",
} as const;
export type MovementAction = keyof typeof MOVEMENT_ACTIONS;

export type KeyEventLike = BindingEvent & { repeat?: boolean };

/** The bound action of a key event; with (left) Ctrl held, movement keys match as if Ctrl were not pressed. */
export function actionFor(bindings: readonly KeyBinding[], e: BindingEvent): string | null {
  for (const b of bindings) {
    if (bindingMatches(b, e, bindings)) return b.action;
  }
  if (e.ctrlKey) {
    const plain = { ...e, ctrlKey: false };
    for (const b of bindings) if (b.action in MOVEMENT_ACTIONS && bindingMatches(b, plain, bindings)) return b.action;
  }
  return null;
}

/**
 * Movement keys: ignored while dead, and a key first pressed while dead stays ignored (auto-repeat
 * included) until it is released and pressed again. Returns true when the key should cancel click-to-move.
 */
export class MovementKeys {
  private heldWhileDead = new Set<string>();
  key(s: InputState, action: MovementAction, e: KeyEventLike, down: boolean, alive: boolean): boolean {
    const flag = MOVEMENT_ACTIONS[action];
    if (!down) {
      this.heldWhileDead.delete(e.code);
      s[flag] = false;
      return false;
    }
    if (!alive) {
      this.heldWhileDead.add(e.code);
      s[flag] = false;
      return false;
    }
    if (this.heldWhileDead.has(e.code)) return false;
    s[flag] = true;
    s.shift = e.shiftKey;
    return true;
  }
}

export type MenuTarget = "ownBot" | "enemyBot" | "remotePlayer" | "trainingDummy";
export interface MenuEntry { label: string; key?: string; action: string }

/** Entries of a dummy's context menu. "Take Control" is offered only in offline play. */
export function contextMenuEntries(target: MenuTarget, connected: boolean): MenuEntry[] {
  switch (target) {
    case "ownBot": {
      const list: MenuEntry[] = [
        { label: "Follow", key: "F", action: "follow" }, { label: "Follow Me", key: "M", action: "followMe" },
        { label: "Hold Position", key: "H", action: "hold" }, { label: "Ambush", key: "B", action: "ambush" },
        { label: "Retreat", key: "R", action: "retreat" }, { label: "Push Aggressively", key: "P", action: "push" },
        { label: "Private Message", key: "E", action: "message" },
      ];
      if (!connected) list.push({ label: "Take Control", key: "T", action: "takeControl" });
      return list;
    }
    case "enemyBot":
      return [{ label: "Attack", key: "A", action: "attack" }, { label: "Focus Fire", key: "F", action: "focusFire" }];
    case "remotePlayer":
      return [
        { label: "Follow", action: "follow" }, { label: "Spectate", action: "spectate" }, { label: "Follow Projectile", action: "followProjectile" },
        { label: "Zoom to Target", action: "zoomTo" }, { label: "Player Info", action: "playerInfo" },
      ];
    case "trainingDummy":
      return [
        { label: "Heal", action: "heal" }, { label: "Switch Team", action: "switchTeam" }, { label: "Remove", action: "remove" },
        { label: "Utilities", action: "utilities" }, { label: "Change Class", action: "changeClass" },
      ];
  }
}

/** Title of a dummy's menu: name, " — ", hit point percentage, "% HP". */
export const contextMenuTitle = (name: string, hp: number, maxHp: number) =>
  `${name} — ${maxHp > 0 ? Math.round((Math.max(0, hp) / maxHp) * 100) : 0}% HP`;
