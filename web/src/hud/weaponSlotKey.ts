// Binds a weapon slot's action to a pressed key in the active key bindings ("Reassign Key").
import { keyBindingStore } from "../keys/keyBindingStore";

export function bindWeaponSlotKey(slot: number, b: { code: string; shift: boolean; ctrl: boolean; alt: boolean }): void {
  const action = keyBindingStore().getState().getActiveKeybindings().find((k) => k.action === `Weapon ${slot}` || k.action.startsWith(`Weapon ${slot} (`));
  if (action) keyBindingStore().getState().setKeybinding(action.action, b.code, [...(b.shift ? ["shift" as const] : []), ...(b.ctrl ? ["ctrl" as const] : []), ...(b.alt ? ["alt" as const] : [])]);
}
