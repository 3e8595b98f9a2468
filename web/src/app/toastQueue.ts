// Toasts mirror the store's error and success lists. Each toast needs an identity of its own
// so that its 3 s timer survives other entries leaving the list before it.

export type ToastKind = "error" | "success" | "info";

export interface Toast {
  id: number;
  text: string;
}

export const TOAST_LIFETIME_MS = 3000;

/**
 * Carries toast identities over to a new list: entries still present in order keep their id,
 * new ones get fresh ids from nextId.
 */
export function syncToasts(previous: readonly Toast[], texts: readonly string[], nextId: () => number): Toast[] {
  const result: Toast[] = [];
  let p = 0;
  for (const text of texts) {
    let match = -1;
    for (let j = p; j < previous.length; j++) {
      if (previous[j].text === text) {
        match = j;
        break;
      }
    }
    if (match >= 0) {
      result.push(previous[match]);
      p = match + 1;
    } else {
      result.push({ id: nextId(), text });
    }
  }
  return result;
}

/** Distance from the top of the n-th toast (errors first, then successes). */
export function toastTopRem(n: number): number {
  return 4 + 5 * n;
}

export const TOAST_ICONS: Record<ToastKind, string> = { error: "✕", success: "✓", info: "ℹ" };
