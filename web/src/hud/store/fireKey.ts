// The fire key inside the store windows: it takes (buys or applies) the selected row.
import { bindingMatches } from "../../keys/keyBindings";
import { keyBindingStore } from "../../keys/keyBindingStore";

/** Whether a key press is the active profile's "Weapon 1 (Fire)" binding. */
export function isFireKey(e: KeyboardEvent): boolean {
  const bindings = keyBindingStore().getState().getActiveKeybindings();
  const fire = bindings.find((b) => b.action === "Weapon 1 (Fire)");
  return !!fire && bindingMatches(fire, e, bindings);
}
