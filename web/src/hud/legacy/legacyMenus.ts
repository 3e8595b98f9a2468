// The classic screen's right-click menus and list keys: which entries each menu holds for the
// thing clicked, and what a key of the active bindings does to the lists.
import { bindingMatches, type KeyBinding, type KeyEventLike } from "../../keys/keyBindings";
import { FONT_SIZES } from "./legacyLayout";
import { MESSAGE_CHANNELS } from "./legacyMessages";

export interface MenuEntry {
  label: string;
  /** The action's id; none for a disabled line. */
  action: string | null;
  submenu?: MenuEntry[];
}

const entry = (label: string, action: string | null = label): MenuEntry => ({ label, action });

export interface InventoryMenuItem {
  name: string;
  quantity: number;
  isWeapon: boolean;
  /** The own auto-pickup limit, when set. */
  autopickup: number | null;
  /** Weapon slots with their keys ("1"…), and the slot this item is in (null for none). */
  slots: { slot: number; key: string }[];
  slot: number | null;
}

export function inventoryMenu(item: InventoryMenuItem): MenuEntry[] {
  const menu = [
    entry(`Drop All (${item.quantity})`, "drop-all"),
    entry("Drop One", "drop-one"),
    entry("Drop Ten", "drop-ten"),
    entry("Sell", "sell"),
    entry("Use", "use"),
    entry("Info", "info"),
    item.autopickup !== null ? entry(`Autopickup: ${item.autopickup} (clear)`, "autopickup-clear") : entry(`Autopickup at ${item.quantity}`, "autopickup-set"),
  ];
  if (!item.isWeapon) return menu;
  for (const s of item.slots) menu.push(entry(`${item.slot === s.slot ? "• " : ""}Weapon-${s.slot} (${s.key})`, `slot-${s.slot}`));
  menu.push(entry("Weapon None", "slot-none"), entry("Reassign Key", "reassign"));
  return menu;
}

export interface PlayerMenuState {
  ignored: boolean;
  marked: boolean;
  sortByName: boolean;
  panelOpaque: boolean;
  listFont: number;
  invFont: number;
}

export function playerMenu(s: PlayerMenuState): MenuEntry[] {
  return [
    entry("Private Message", "pm"),
    entry("Info", "info"),
    entry(s.ignored ? "Unignore" : "Ignore", "ignore"),
    entry("Ignore-Summon", "ignore-summon"),
    entry(s.marked ? "Unmark" : "Mark", "mark"),
    entry("Follow", "follow"),
    entry("Spectate", "spectate"),
    entry(s.sortByName ? "Sort by Entry" : "Sort by Name", "sort"),
    entry(s.panelOpaque ? "Transparent Player List" : "Opaque Player List", "panel-opacity"),
    entry(`Font: ${FONT_SIZES[s.listFont]}`, "font"),
    entry(`Inv Font: ${FONT_SIZES[s.invFont]}`, "inv-font"),
  ];
}

export function messageMenu(chatOpaque: boolean, hidden: ReadonlySet<string>): MenuEntry[] {
  return [
    {
      label: "Message Copy/Paste",
      action: null,
      submenu: ["Copy Current Line", "Copy Last Private", "Copy Last Received", "Copy Last Sent", "Copy Last URL", "Paste"].map((l) => entry(l)),
    },
    {
      label: "Message Filters",
      action: null,
      submenu: [
        ...MESSAGE_CHANNELS.map((c) => entry(`${hidden.has(c) ? "  " : "✓ "}${c}`, `filter-${c}`)),
        entry("Show All"),
        entry("Hide All"),
        entry("Close"),
      ],
    },
    entry(chatOpaque ? "Transparent Messages" : "Opaque Messages", "message-opacity"),
  ];
}

/** The next of the five font sizes, round. */
export const nextFontSize = (n: number) => (n + 1) % FONT_SIZES.length;

export type ListKey = { kind: "inventory" | "player"; step: number } | { kind: "fire" } | null;

export function legacyListKey(bindings: readonly KeyBinding[], e: KeyEventLike): ListKey {
  const is = (action: string) => {
    const b = bindings.find((x) => x.action === action);
    return b !== undefined && bindingMatches(b, e, bindings);
  };
  if (is("Inventory List Down")) return { kind: "inventory", step: 1 };
  if (is("Inventory List Up")) return { kind: "inventory", step: -1 };
  if (is("Player List Down")) return { kind: "player", step: 1 };
  if (is("Player List Up")) return { kind: "player", step: -1 };
  if (is("Inventory Fire")) return { kind: "fire" };
  return null;
}
