// What a bot says in public chat about its intent when its configuration asks it to think
// aloud: a weapon switch once, otherwise at most every 3 s a short summary of the intent's
// debug text; routine summaries are kept quiet and no line repeats within 20 s.

const SUMMARY_GAP_MS = 3000;
const REPEAT_GAP_MS = 20000;
const FREE_TEXT_CHARS = 36;
const QUIET = new Set(["🚶 moving", "🌀 warping", "…stuck", "🤔 thinking"]);
const ROUTINE = /re-plan|replan|route|unreachable|blacklist|awaiting|wedge|arrived|^mv=|^aim=/i;

export interface Narrator {
  lastWeaponId: number;
  lastSummaryMs: number;
  saidAtMs: Map<string, number>;
}

export const createNarrator = (): Narrator => ({ lastWeaponId: 0, lastSummaryMs: -Infinity, saidAtMs: new Map() });

/** The summary of an intent's debug text. */
export function intentSummary(debug: string, firing: boolean, moving: boolean): string {
  const engage = /engage\s+(.+?)\s.*?d=(\d+)/.exec(debug);
  if (engage) {
    const target = engage[1].split("[")[0];
    return firing ? `🔫 ${target} d${engage[2]} FIRE!` : `👁 ${target} d${engage[2]}`;
  }
  if (/\bRETREAT\b/.test(debug)) return "🏃 retreating";
  if (/HEAL|medic/.test(debug)) return "➕ healing";
  if (/unstick|pinned|stuck/.test(debug)) return "…stuck";
  if (/operate portal|warp|portal/.test(debug)) return "🌀 warping";
  if (/flag/.test(debug)) return "🚩 to flag";
  if (firing) return "🔫 firing";
  if (moving) return "🚶 moving";
  const head = debug.split("|")[0].trim().slice(0, FREE_TEXT_CHARS);
  return head || "🤔 thinking";
}

/** The line to say now, if any. */
export function narrate(n: Narrator, nowMs: number, weapon: { id: number; name: string } | null, debug: string, firing: boolean, moving: boolean): string | null {
  if (weapon && weapon.id !== n.lastWeaponId) {
    const announce = n.lastWeaponId !== 0;
    n.lastWeaponId = weapon.id;
    if (announce) return `🔫→ ${weapon.name}`;
  }
  if (nowMs - n.lastSummaryMs < SUMMARY_GAP_MS) return null;
  const line = intentSummary(debug, firing, moving);
  if (!line || QUIET.has(line) || ROUTINE.test(line)) return null;
  if (nowMs - (n.saidAtMs.get(line) ?? -Infinity) < REPEAT_GAP_MS) return null;
  n.lastSummaryMs = nowMs;
  n.saidAtMs.set(line, nowMs);
  return line;
}
