/** The category a typed name adds: trimmed, or null when empty or already present. */
export function newCategoryName(typed: string, existing: readonly string[]): string | null {
  const name = typed.trim();
  if (name === "" || existing.includes(name)) return null;
  return name;
}

/** Whether a category's remove button is offered: the last one stays. */
export function canRemoveCategory(categories: readonly string[]): boolean {
  return categories.length > 1;
}

/** The copy checkbox of a target folder can be ticked only once the folder is set. */
export function copyTargetEnabled(path: string): boolean {
  return path.trim() !== "";
}
