// Colouring of skill logic: operators, parentheses, the three special terms and skill ids.

export type LogicTokenKind = "and" | "or" | "not" | "paren" | "class" | "exp" | "points" | "id" | "text";

export interface LogicToken {
  text: string;
  kind: LogicTokenKind;
}

export const TOKEN_COLOURS: Record<LogicTokenKind, string> = {
  and: "#facc15",
  or: "#60a5fa",
  not: "#f87171",
  paren: "#9ca3af",
  class: "#c084fc",
  exp: "#fb923c",
  points: "#f472b6",
  id: "#4ade80",
  text: "#e5e7eb",
};

const PATTERN = /(&|\||!|[()]|%-?\d+|@-?\d+|#-?\d+|-?\d+|[^&|!()%@#\d-]+|.)/g;

function kindOf(t: string): LogicTokenKind {
  if (t === "&") return "and";
  if (t === "|") return "or";
  if (t === "!") return "not";
  if (t === "(" || t === ")") return "paren";
  if (/^%/.test(t)) return "class";
  if (/^@/.test(t)) return "exp";
  if (/^#/.test(t)) return "points";
  if (/^-?\d+$/.test(t)) return "id";
  return "text";
}

export function logicTokens(logic: string): LogicToken[] {
  return (logic.match(PATTERN) ?? []).map((text) => ({ text, kind: kindOf(text) }));
}

/** The logic with `insert` placed at the caret (or appended when there is none). */
export function insertAtCaret(logic: string, insert: string, caret: number | null): { text: string; caret: number } {
  const at = caret === null ? logic.length : Math.min(Math.max(0, caret), logic.length);
  return { text: logic.slice(0, at) + insert + logic.slice(at), caret: at + insert.length };
}
