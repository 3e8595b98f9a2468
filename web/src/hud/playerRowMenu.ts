// The HUD player list's row menu: its entries for a row, each with the letter that picks it
// (shown underlined), and the mark choices; and what the hover card shows of a body or of a bot
// process's snapshot.

export type PlayerRowAction = "move" | "pm" | "follow" | "spectate" | "mark" | "ignore" | "info";

export interface PlayerRowMenuEntry {
  action: PlayerRowAction;
  text: string;
  /** Index of the picking letter in the text. */
  accelerator: number;
}

export const MARK_SHAPES = ["dot", "square", "triangle", "diamond", "cross", "star"] as const;
export const MARK_COLOUR_NAMES = ["white", "red", "orange", "yellow", "green", "cyan", "blue", "purple", "pink"] as const;

/** Each text's picking letter: its first letter not taken by an earlier entry (-1 when none is left). */
export function accelerators(texts: readonly string[]): number[] {
  const taken = new Set<string>();
  return texts.map((text) => {
    for (let i = 0; i < text.length; i++) {
      const c = text[i].toLowerCase();
      if (!/[a-z]/.test(c) || taken.has(c)) continue;
      taken.add(c);
      return i;
    }
    return -1;
  });
}

export interface PlayerRowMenuFacts {
  /** A bot of the player's own making (offline), which can change sides. */
  ownBot: boolean;
  /** The other side's title, for "Move to". */
  otherSide: string;
  ignored: boolean;
}

export function playerRowMenu(f: PlayerRowMenuFacts): PlayerRowMenuEntry[] {
  const entries: { action: PlayerRowAction; text: string }[] = [
    ...(f.ownBot ? [{ action: "move" as const, text: `Move to ${f.otherSide}` }] : []),
    { action: "pm", text: "Private Message" },
    { action: "follow", text: "Follow" },
    { action: "spectate", text: "Spectate" },
    { action: "mark", text: "Mark" },
    { action: "ignore", text: f.ignored ? "Unignore" : "Ignore" },
    { action: "info", text: "View Info" },
  ];
  const keys = accelerators(entries.map((e) => e.text));
  return entries.map((e, i) => ({ ...e, accelerator: keys[i] }));
}

/** The entry a pressed letter picks, if any. */
export function entryForKey(entries: readonly PlayerRowMenuEntry[], key: string): PlayerRowMenuEntry | null {
  const k = key.toLowerCase();
  return entries.find((e) => e.accelerator >= 0 && e.text[e.accelerator].toLowerCase() === k) ?? null;
}

export interface HoverFacts {
  name: string;
  skill: string | null;
  hp: number;
  energy: number;
  ghost: boolean;
}

interface BotSnapshotLike {
  alias: string;
  skill?: string | null;
  hp?: number;
  energy?: number;
  ghost?: boolean;
}

/** The hover card's facts: a bot process's snapshot found by alias (case-insensitive) first, else the body's. */
export function hoverFacts(name: string, snapshots: readonly BotSnapshotLike[], body: Omit<HoverFacts, "name"> | null): HoverFacts | null {
  const lower = name.toLowerCase();
  const snap = snapshots.find((s) => typeof s.alias === "string" && s.alias.toLowerCase() === lower);
  if (snap) return { name, skill: snap.skill ?? body?.skill ?? null, hp: Number(snap.hp ?? 0), energy: Number(snap.energy ?? 0), ghost: snap.ghost === true };
  return body ? { name, ...body } : null;
}
