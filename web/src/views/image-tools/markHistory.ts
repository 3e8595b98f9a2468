// Undo and redo of the keep/remove marks: snapshots taken when a stroke ends.

export interface MarkSnapshot {
  keep: Uint8Array;
  remove: Uint8Array;
}

export interface MarkHistory {
  stack: MarkSnapshot[];
  index: number;
}

const LIMIT = 50;

export const emptyHistory = (): MarkHistory => ({ stack: [], index: -1 });

/** Records a snapshot; anything undone before it is dropped, and only the last 50 are kept. */
export function record(history: MarkHistory, snapshot: MarkSnapshot): MarkHistory {
  const stack = [...history.stack.slice(0, history.index + 1), { keep: snapshot.keep.slice(), remove: snapshot.remove.slice() }];
  const trimmed = stack.slice(Math.max(0, stack.length - LIMIT));
  return { stack: trimmed, index: trimmed.length - 1 };
}

export function undo(history: MarkHistory): { history: MarkHistory; snapshot: MarkSnapshot | null } {
  if (history.index <= 0) return { history, snapshot: null };
  const next = { ...history, index: history.index - 1 };
  return { history: next, snapshot: next.stack[next.index] };
}

export function redo(history: MarkHistory): { history: MarkHistory; snapshot: MarkSnapshot | null } {
  if (history.index >= history.stack.length - 1) return { history, snapshot: null };
  const next = { ...history, index: history.index + 1 };
  return { history: next, snapshot: next.stack[next.index] };
}
