// The canvas's fixed keys (not rebindable) and what each does.

export const DEBUG_PANELS = ["physics", "timing", "graphics", "children", "damage", "weapons", "dummy", "map", "spells", "hd-sprites"] as const;
/** Tab's order of the debug panels. */
export const PANEL_CYCLE = [...DEBUG_PANELS, "dps-calc"] as const;

export type FixedAction =
  | "toggleChatOverlay" | "suppress" | "toggleRecorder" | "toggleHd" | "preset1" | "preset2" | "preset3" | "preset4"
  | "interact" | "acceptPortal" | "resetDummies" | "toggleOrbit" | "dismissText" | "toggleClassicHud" | "togglePlayerList"
  | "expandRadar" | "expandChat" | "closeObjectMenu" | "nextDebugPanel" | `panel:${(typeof DEBUG_PANELS)[number]}`;

export interface FixedKeyEvent { code: string; ctrlKey: boolean; shiftKey: boolean; altKey: boolean; metaKey?: boolean }
export interface FixedKeyContext { spectating: boolean; classicHud: boolean; objectMenuOpen: boolean }

/** The fixed action of a key, or null (the key then goes to the bound actions). */
export function fixedKeyAction(e: FixedKeyEvent, c: FixedKeyContext): FixedAction | null {
  const plain = !e.ctrlKey && !e.altKey && !e.metaKey;
  if (e.code === "F5") return "toggleChatOverlay";
  if (e.ctrlKey && e.shiftKey && e.code === "KeyR") return "toggleRecorder";
  if (e.ctrlKey && (e.code === "KeyR" || e.code === "KeyG")) return "suppress";
  if (e.shiftKey && plain && e.code === "KeyH") return "toggleHd";
  if (e.altKey && !e.ctrlKey && /^Digit[1-4]$/.test(e.code)) return `preset${e.code.slice(5)}` as FixedAction;
  if (!plain) return null;
  if (e.shiftKey && /^Digit[0-9]$/.test(e.code)) return null;
  switch (e.code) {
    case "KeyE":
      return c.spectating ? "acceptPortal" : "interact";
    case "KeyR":
      return "resetDummies";
    case "KeyT":
      return "toggleOrbit";
    case "Backquote":
      return "dismissText";
    case "F1":
      return "toggleClassicHud";
    case "F2":
      return "togglePlayerList";
    case "F3":
      return c.classicHud ? "expandRadar" : null;
    case "F4":
      return c.classicHud ? "expandChat" : null;
    case "Escape":
      return c.objectMenuOpen ? "closeObjectMenu" : null;
    case "Tab":
      return "nextDebugPanel";
  }
  const digit = /^Digit([0-9])$/.exec(e.code);
  if (digit && !c.classicHud) return `panel:${DEBUG_PANELS[(Number(digit[1]) + 9) % 10]}`;
  return null;
}

/** The panel after `current` in Tab's order. */
export const nextPanel = (current: string | null) => PANEL_CYCLE[(PANEL_CYCLE.indexOf(current as (typeof PANEL_CYCLE)[number]) + 1) % PANEL_CYCLE.length];
