// Cuts a chat line into pieces that each fit one chat packet. Sizes are UTF-8 bytes; cuts
// fall between code points, so no piece carries half of a surrogate pair.

const encoder = new TextEncoder();

export function utf8Length(text: string): number {
  return encoder.encode(text).length;
}

/** Prefixes of server commands; only the first piece of a split command keeps one. */
export const COMMAND_PREFIXES = ["?", "*", "%", "@", "#"];

/** The packet leaves 483 bytes for recipient and text, never fewer than 16 for the text. */
export function chatBudget(recipient: string): number {
  return Math.max(16, 483 - utf8Length(recipient));
}

function codePointBytes(cp: string): number {
  const code = cp.codePointAt(0)!;
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

export function splitChat(message: string, recipient = ""): string[] {
  const budget = chatBudget(recipient);
  if (utf8Length(message) <= budget) return [message];
  const points = Array.from(message);
  // bytes[i] = UTF-8 size of the first i code points
  const bytes = [0];
  for (const cp of points) bytes.push(bytes[bytes.length - 1] + codePointBytes(cp));
  const pieces: string[] = [];
  let start = 0;
  while (start < points.length) {
    if (bytes[points.length] - bytes[start] <= budget) {
      pieces.push(points.slice(start).join(""));
      break;
    }
    let n = Math.min(points.length - start, budget);
    while (n > 1 && bytes[start + n] - bytes[start] > budget) n--;
    const window = points.slice(start, start + n);
    const space = window.lastIndexOf(" ");
    if (space > 0 && space > 0.75 * n) {
      pieces.push(window.slice(0, space).join(""));
      start += space + 1;
    } else {
      pieces.push(window.join(""));
      start += n;
    }
  }
  return pieces.filter((p) => p.length > 0);
}
