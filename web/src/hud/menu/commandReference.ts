// The command reference's sections: the controls, the chat prefixes, the command lists of the chat
// input split by kind, the chat variables and the item store's keys; and its search.
import { MESSAGE_VARIABLES, MODERATOR_COMMANDS, PLAYER_COMMANDS, TARGETED_COMMANDS, type ChatCommand } from "../../chat/chatCommands";

export interface ReferenceRow {
  key: string;
  desc: string;
}

export interface ReferenceSection {
  title: string;
  rows: ReferenceRow[];
}

const CONTROLS: ReferenceRow[] = [
  ["Arrow Keys", "Move"], ["Z / X", "Strafe"], ["Ctrl", "Fire (hold for auto-fire)"], ["Space", "Jump / vehicle ability"], ["Enter", "Chat input"],
  ["ESC", "Menu or close overlay"], ["F1", "Key-bindings panel"], ["F4", "Social chat panel"], ["F9", "Spectator mode"], ["F10", "Item store"],
  ["F11", "Skills menu"], ["1-9, 0", "Weapon slots 1-10"], ["/", "Private message to the highlighted player"], ["Alt+1-4", "Camera offset presets"],
].map(([key, desc]) => ({ key, desc }));

const PREFIXES: ReferenceRow[] = [
  ["(no prefix)", "Public chat"], ["// or '", "Team chat"], [":name:", "Private message"], ["#", "Squad chat"], [";", "Channel chat"],
  ["?", "Player command"], ["*", "Moderator command"],
].map(([key, desc]) => ({ key, desc }));

const STORE: ReferenceRow[] = [
  ["Search box", "Filters the items and selects the first match"], ["X", "Clears the search"], ["Arrows", "Browse the items"],
  ["Enter", "Equips the selected weapon"], ["ESC", "Clears the search, or closes the store"], ["Double-click", "Equips an item"],
  ["Store / All", "Shows the store's items or every item"], ["Category side bar", "Shows one category"],
].map(([key, desc]) => ({ key, desc }));

const row = (c: ChatCommand): ReferenceRow => ({ key: c.args ? `${c.trigger} ${c.args}` : c.trigger, desc: c.desc });
const isSquad = (c: ChatCommand) => c.trigger.startsWith("?squad");
const isDummy = (c: ChatCommand) => /dummy|dummies/i.test(c.trigger);

export const REFERENCE_SECTIONS: readonly ReferenceSection[] = [
  { title: "Controls", rows: CONTROLS },
  { title: "Chat Prefixes", rows: PREFIXES },
  { title: "? Player Commands", rows: PLAYER_COMMANDS.filter((c) => !isSquad(c)).map(row) },
  { title: "? Squad Commands", rows: PLAYER_COMMANDS.filter(isSquad).map(row) },
  { title: "* Mod Commands", rows: MODERATOR_COMMANDS.filter((c) => !isDummy(c)).map(row) },
  { title: "* Dummy Commands", rows: MODERATOR_COMMANDS.filter(isDummy).map(row) },
  { title: ":name:* PM Commands", rows: TARGETED_COMMANDS.map(row) },
  { title: "% Chat Variables", rows: MESSAGE_VARIABLES.map(row) },
  { title: "Store (F10)", rows: STORE },
];

/** The sections with only the rows whose key or description holds the search text (any case); empty sections go. */
export function searchReference(sections: readonly ReferenceSection[], text: string): ReferenceSection[] {
  const t = text.trim().toLowerCase();
  if (!t) return [...sections];
  return sections
    .map((s) => ({ title: s.title, rows: s.rows.filter((r) => r.key.toLowerCase().includes(t) || r.desc.toLowerCase().includes(t)) }))
    .filter((s) => s.rows.length > 0);
}
