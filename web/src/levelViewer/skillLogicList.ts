// The skill logic dialog's list and field rules: categories sorted by name with their skills,
// the rows the keyboard walks, and inserting an operator or id into the numeric logic.
import { groupSkillsByCategory, type Skill, type SkillFile } from "../formats/rpg";

export type SkillRow = { kind: "category"; name: string; count: number } | { kind: "skill"; skill: Skill };

export function skillCategories(file: SkillFile): [string, Skill[]][] {
  return [...groupSkillsByCategory(file)].sort(([a], [b]) => a.localeCompare(b));
}

/** The visible rows: every category, and the skills of the open ones beneath them. */
export function skillRows(file: SkillFile, open: ReadonlySet<string>): SkillRow[] {
  const rows: SkillRow[] = [];
  for (const [name, skills] of skillCategories(file)) {
    rows.push({ kind: "category", name, count: skills.length });
    if (open.has(name)) for (const skill of skills) rows.push({ kind: "skill", skill });
  }
  return rows;
}

export const moveHighlight = (current: number, delta: number, rowCount: number) =>
  rowCount === 0 ? 0 : Math.min(rowCount - 1, Math.max(0, current + delta));

/** Replaces the field's selection with `text`, or appends when the field has no selection to give. */
export function insertIntoLogic(value: string, text: string, selection: { start: number; end: number } | null) {
  if (!selection) return { value: value + text, caret: value.length + text.length };
  const start = Math.max(0, Math.min(selection.start, value.length));
  const end = Math.max(start, Math.min(selection.end, value.length));
  return { value: value.slice(0, start) + text + value.slice(end), caret: start + text.length };
}
